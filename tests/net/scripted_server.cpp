#include "scripted_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quillmere::test {

namespace fs = std::filesystem;

namespace {

constexpr int StartTimeoutMs = 15000;
constexpr int StopGraceMs = 3000;

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string absoluteName(const std::string& name) {
  if (!name.empty() && name.back() == '.') return name;
  return name + ".";
}

// Writes beside the target and renames over it, so that a reader (the DNS server, the
// scripted server) sees the old file or the new one and notices the change by its inode.
bool replaceFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp." + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

std::string base64Decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) continue;  // "=" padding
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

Json replyJson(const ScriptedReply& reply) {
  Json headers = Json::array();
  for (const auto& [name, value] : reply.headers) headers.push_back(Json::array({name, value}));
  return Json{{"status", reply.status}, {"body", reply.body},       {"bodyBytes", reply.bodyBytes},
              {"headers", headers},     {"delayMs", reply.delayMs}, {"hangUp", reply.hangUp}};
}

Json routesJson(const std::vector<ScriptedRoute>& routes) {
  Json table = Json::array();
  for (const ScriptedRoute& route : routes) {
    Json replies = Json::array();
    for (const ScriptedReply& reply : route.replies) replies.push_back(replyJson(reply));
    table.push_back(Json{{"method", route.method},
                         {"path", route.path},
                         {"prefix", route.prefix},
                         {"replies", replies}});
  }
  return table;
}

std::string stringMember(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Waits for the child to end, up to timeoutMs; true when it was reaped.
bool reapWithin(int pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

// ---- The test network ---------------------------------------------------------------------

std::string testnetFolder() {
  const char* folder = std::getenv("QUILLMERE_TESTNET");
  if (!folder || !*folder) return {};
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return {};
  return folder;
}

std::string testnetAddress(const std::string& name) {
  const std::string folder = testnetFolder();
  if (folder.empty()) return {};
  std::ifstream in(folder + "/hosts");
  const std::string wanted = lowerAscii(name);
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string address, host;
    if (!(fields >> address)) continue;
    while (fields >> host)
      if (lowerAscii(host) == wanted) return address;
  }
  return {};
}

DnsRecord srvRecord(const std::string& name, int priority, int weight, int port,
                    const std::string& target) {
  return {name, "SRV",
          std::to_string(priority) + " " + std::to_string(weight) + " " + std::to_string(port) +
              " " + target};
}

DnsRecord aRecord(const std::string& name, const std::string& address) {
  return {name, "A", address};
}

bool setDnsRecords(const std::vector<DnsRecord>& records) {
  const std::string folder = testnetFolder();
  if (folder.empty()) return false;
  std::string zone;
  for (const DnsRecord& r : records) {
    const std::string line = absoluteName(r.name) + " 60 IN " + r.type + " " + r.data;
    if (r.name.empty() || r.type.empty() || line.find('\n') != std::string::npos) return false;
    zone += line + "\n";
  }
  return replaceFile(folder + "/dns/records.zone", zone);
}

bool clearDnsRecords() {
  return setDnsRecords({});
}

void NetTest::SetUp() {
  TempDataRoot::SetUp();
  if (testnetFolder().empty())
    GTEST_SKIP() << "needs the test network: scripts/testnet run -- ctest -L net (as root)";
  ASSERT_TRUE(clearDnsRecords());
}

void NetTest::TearDown() {
  if (!testnetFolder().empty()) clearDnsRecords();
  TempDataRoot::TearDown();
}

// ---- The scripted server ------------------------------------------------------------------

ScriptedReply jsonReply(int status, const Json& body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = jsonText(body, -1);
  return reply;
}

ScriptedReply redirectReply(const std::string& location, int status) {
  ScriptedReply reply;
  reply.status = status;
  reply.headers = {{"Location", location}};
  return reply;
}

std::string RecordedRequest::header(std::string_view name) const {
  const std::string wanted = lowerAscii(name);
  for (const auto& [key, value] : headers)
    if (lowerAscii(key) == wanted) return value;
  return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  const std::string wanted = lowerAscii(name);
  for (const auto& header : headers)
    if (lowerAscii(header.first) == wanted) return true;
  return false;
}

ScriptedServer::~ScriptedServer() {
  stop();
}

bool ScriptedServer::start(const ServerOptions& options, const std::vector<ScriptedRoute>& routes) {
  stop();
  error_.clear();
  options_ = options;
  const std::string run = testnetFolder();
  if (run.empty()) {
    error_ = "not inside the test network (QUILLMERE_TESTNET)";
    return false;
  }
  if (options.names.empty()) {
    error_ = "no host names";
    return false;
  }

  std::error_code ec;
  fs::create_directories(run + "/servers", ec);
  std::string pattern = run + "/servers/server-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    error_ = "cannot make the server folder";
    return false;
  }
  folder_ = pattern;

  const Json config{{"names", options.names},
                    {"uncertified", options.uncertifiedNames},
                    {"addresses", options.addresses},
                    {"tls", !options.plainHttp},
                    {"port", options.port},
                    {"ca_cert", run + "/ca/ca.crt"},
                    {"ca_key", run + "/ca/ca.key"},
                    {"folder", folder_},
                    {"routes", folder_ + "/routes.json"},
                    {"requests", folder_ + "/requests.jsonl"},
                    {"handshakes", folder_ + "/handshakes.jsonl"},
                    {"own_ca", options.untrustedCa}};
  const std::string configPath = folder_ + "/config.json";
  if (!replaceFile(configPath, jsonText(config, 2)) ||
      !replaceFile(folder_ + "/routes.json", jsonText(routesJson(routes), 2)) ||
      !replaceFile(folder_ + "/requests.jsonl", "") ||
      !replaceFile(folder_ + "/handshakes.jsonl", "")) {
    error_ = "cannot write the server's files";
    fs::remove_all(folder_, ec);
    folder_.clear();
    return false;
  }

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  const std::string python = QUILLMERE_PYTHON3;
  const std::string script = QUILLMERE_SCRIPTED_SERVER;
  std::vector<char*> argv = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                             const_cast<char*>("--config"), const_cast<char*>(configPath.c_str()),
                             nullptr};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The server must not outlive a test that crashes or is killed by its time-out. (The
    // signal comes when the forking thread ends, so start servers on the test's own thread.)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(pipeFds[1], STDOUT_FILENO);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    error_ = "fork failed";
    return false;
  }
  pid_ = pid;

  // Its first line: "ready" once it listens everywhere, else its reason.
  std::string line;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    ssize_t n = read(pipeFds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') ended = true;
    if (n == 1 && c != '\n') line += c;
  }
  close(pipeFds[0]);
  if (line == "ready") return true;

  error_ = line.empty() ? "the scripted server did not start" : line;
  stop();
  return false;
}

bool ScriptedServer::setRoutes(const std::vector<ScriptedRoute>& routes) {
  if (folder_.empty()) {
    error_ = "the server is not running";
    return false;
  }
  if (!replaceFile(folder_ + "/routes.json", jsonText(routesJson(routes), 2))) {
    error_ = "cannot write the routes";
    return false;
  }
  return true;
}

void ScriptedServer::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!reapWithin(pid_, StopGraceMs)) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }
}

std::vector<RecordedRequest> ScriptedServer::requests() const {
  std::vector<RecordedRequest> out;
  if (folder_.empty()) return out;
  std::ifstream in(folder_ + "/requests.jsonl", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const Json entry = parseJson(line);
    if (!entry.is_object()) continue;  // a line still being written
    RecordedRequest request;
    request.method = stringMember(entry, "method");
    request.target = stringMember(entry, "target");
    request.address = stringMember(entry, "address");
    if (auto it = entry.find("port"); it != entry.end() && it->is_number_integer())
      request.port = it->get<int>();
    if (auto it = entry.find("tls"); it != entry.end() && it->is_boolean())
      request.tls = it->get<bool>();
    if (auto it = entry.find("headers"); it != entry.end() && it->is_array()) {
      for (const Json& pair : *it)
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
          request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    request.body = base64Decode(stringMember(entry, "body"));
    out.push_back(std::move(request));
  }
  return out;
}

std::vector<RecordedHandshake> ScriptedServer::handshakes() const {
  std::vector<RecordedHandshake> out;
  if (folder_.empty()) return out;
  std::ifstream in(folder_ + "/handshakes.jsonl", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const Json entry = parseJson(line);
    if (!entry.is_object()) continue;  // a line still being written
    RecordedHandshake handshake;
    handshake.address = stringMember(entry, "address");
    if (auto it = entry.find("resumed"); it != entry.end() && it->is_boolean())
      handshake.resumed = it->get<bool>();
    out.push_back(std::move(handshake));
  }
  return out;
}

void ScriptedServer::clearRequests() {
  if (!folder_.empty()) {
    // Truncated in place: the server appends to the same files.
    std::ofstream(folder_ + "/requests.jsonl", std::ios::binary | std::ios::trunc);
    std::ofstream(folder_ + "/handshakes.jsonl", std::ios::binary | std::ios::trunc);
  }
}

std::string ScriptedServer::url(const std::string& path) const {
  if (options_.names.empty()) return {};
  const int defaultPort = options_.plainHttp ? 80 : 443;
  std::string out = options_.plainHttp ? "http://" : "https://";
  out += options_.names.front();
  if (options_.port != 0 && options_.port != defaultPort)
    out += ":" + std::to_string(options_.port);
  return out + path;
}

}  // namespace quillmere::test
