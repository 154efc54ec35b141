/*
 * Runs the network tests' scripted server and DNS records, talking to both through files in the
 * test network's run folder. start() makes a folder for one server, writes its config, routes and
 * empty logs there, then launches the child process on them. While it runs, setRoutes() swaps the
 * routes file, and requests() and handshakes() parse the logs, one JSON object per line. A
 * non-empty folder_ marks a started server; stop() ends the process and deletes the folder, logs
 * included. The DNS helpers are separate from any server and rewrite one shared zone file.
 */
#include "scripted_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/ascii_text.h"
#include "server_process.h"

namespace quillmere::test {

namespace fs = std::filesystem;

namespace {

// In a zone file a name without a final dot is relative to the origin, so "shop.test" becomes
// "shop.test." while "shop.test." is kept.
std::string absoluteName(const std::string& name) {
  if (!name.empty() && name.back() == '.') return name;
  return name + ".";
}

// Writes beside the target and renames over it, so that a reader (the DNS server, the
// scripted server) sees the old file or the new one and notices the change by its inode.
bool replaceFile(const std::string& path, const std::string& text) {
  // The temporary file sits in the target's own folder, so the rename stays on one file system;
  // the random suffix keeps leftovers from colliding.
  const std::string temporary = path + ".tmp." + std::to_string(std::random_device{}());
  {
    // The inner scope closes the stream before the rename, which Windows may refuse for an open
    // file.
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

// Collects 6 bits per character and emits a byte once 8 are waiting. "TWE=" gives 19, 22 and 4:
// after 12 bits "M" comes out with 4 left, after 10 bits "a" with 2 left, and those are dropped.
// Characters outside the alphabet are skipped, not reported.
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

// Headers go out as an array of pairs, not an object, which keeps their order and lets a name
// appear twice.
Json replyJson(const ScriptedReply& reply) {
  Json headers = Json::array();
  for (const auto& [name, value] : reply.headers) headers.push_back(Json::array({name, value}));
  return Json{{"status", reply.status}, {"body", reply.body},       {"bodyBytes", reply.bodyBytes},
              {"headers", headers},     {"delayMs", reply.delayMs}, {"hangUp", reply.hangUp}};
}

// The array keeps the caller's order, which matters because the first matching route answers.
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

// A missing member and one of another type both give an empty string, so a log entry with odd
// fields still parses.
std::string stringMember(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// ---- The test network ---------------------------------------------------------------------

std::string testnetFolder() {
  const char* variable = std::getenv("QUILLMERE_TESTNET");
  if (!variable || !*variable) return {};
  const std::string folder = localPath(variable);
  std::error_code ec;
  // The error_code form does not throw, so a variable naming a folder that is gone counts as being
  // outside the test network.
  if (!fs::is_directory(fs::u8path(folder), ec)) return {};
  return folder;
}

std::string testnetAddress(const std::string& name) {
  const std::string folder = testnetFolder();
  if (folder.empty()) return {};
  std::ifstream in(fs::u8path(folder + "/hosts"));
  const std::string wanted = toLowerAscii(name);
  std::string line;
  while (std::getline(in, line)) {
    // With the comment cut first, blank and comment-only lines have no address field and are
    // skipped below.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string address, host;
    if (!(fields >> address)) continue;
    while (fields >> host)
      if (toLowerAscii(host) == wanted) return address;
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

// The whole zone is built and checked before anything is written, so one bad record leaves the
// previous records in force. An empty list writes an empty file, which is how clearDnsRecords()
// works.
bool setDnsRecords(const std::vector<DnsRecord>& records) {
  const std::string folder = testnetFolder();
  if (folder.empty()) return false;
  std::string zone;
  for (const DnsRecord& r : records) {
    // Gives for example "_bsvalias._tcp.shop.test. 60 IN SRV 10 0 443 pay.test." with a TTL of 60
    // seconds. Only the owner name gets its dot here; data is written as given.
    const std::string line = absoluteName(r.name) + " 60 IN " + r.type + " " + r.data;
    // A line break inside a field would turn one record into two zone lines.
    if (r.name.empty() || r.type.empty() || line.find('\n') != std::string::npos) return false;
    zone += line + "\n";
  }
  return replaceFile(folder + "/dns/records.zone", zone);
}

bool clearDnsRecords() {
  return setDnsRecords({});
}

// The skip has to come before the reset, which returns false outside the test network and would
// turn a skip into a failure.
void NetTest::SetUp() {
  TempDataRoot::SetUp();
  if (testnetFolder().empty())
    GTEST_SKIP() << "needs the test network: scripts/testnet run -- ctest -L net (as root)";
  ASSERT_TRUE(clearDnsRecords());
}

void NetTest::TearDown() {
  // GoogleTest calls TearDown() after a skipped SetUp() too, hence the second check for the
  // network.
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

// An empty result can mean a missing header or one with an empty value; hasHeader() tells them
// apart.
std::string RecordedRequest::header(std::string_view name) const {
  const std::string wanted = toLowerAscii(name);
  for (const auto& [key, value] : headers)
    if (toLowerAscii(key) == wanted) return value;
  return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  const std::string wanted = toLowerAscii(name);
  for (const auto& header : headers)
    if (toLowerAscii(header.first) == wanted) return true;
  return false;
}

ScriptedServer::~ScriptedServer() {
  stop();
}

// Any earlier server is stopped first, so one object can be started again. That also empties
// folder_, which the search for a new folder below relies on. The options are kept because url()
// builds its result from them.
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
  // The error is not checked here: if the parent folder cannot be made, each attempt below fails
  // as well and start() reports that.
  fs::create_directories(run + "/servers", ec);
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    const std::string candidate =
        run + "/servers/server-" + std::to_string(std::random_device{}() % 1000000000u);
    // False for a folder that was already there: only a fresh one will do.
    if (fs::create_directory(fs::u8path(candidate), ec)) folder_ = candidate;
  }
  if (folder_.empty()) {
    error_ = "cannot make the server folder";
    return false;
  }

  // Paths in the config pass through machinePath() because another process opens them. A port of 0
  // is handed on as it is, leaving the default to the server.
  const Json config{{"names", options.names},
                    {"uncertified", options.uncertifiedNames},
                    {"addresses", options.addresses},
                    {"tls", !options.plainHttp},
                    {"port", options.port},
                    {"ca_cert", machinePath(run + "/ca/ca.crt")},
                    {"ca_key", machinePath(run + "/ca/ca.key")},
                    {"folder", machinePath(folder_)},
                    {"routes", machinePath(folder_ + "/routes.json")},
                    {"requests", machinePath(folder_ + "/requests.jsonl")},
                    {"handshakes", machinePath(folder_ + "/handshakes.jsonl")},
                    {"own_ca", options.untrustedCa},
                    {"expired", options.expiredCertificate},
                    {"usage", options.certificateUsage.empty() ? std::string("serverAuth")
                                                               : options.certificateUsage}};
  // All four files must exist before the process starts, since it is given the config path and the
  // config names the others. On failure no child is running yet, so removing the folder is enough.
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

  // The child's first line decides: "ready" is success, other text becomes the error message, and
  // an empty line means it said nothing. stop() then clears up without touching error_, so the
  // message survives.
  const std::string line = startServerProcess(folder_, configPath, process_);
  if (line == "ready") return true;

  error_ = line.empty() ? "the scripted server did not start" : line;
  stop();
  return false;
}

// Checks only that start() succeeded and stop() has not run; whether the process is still alive is
// a question for running().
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

// The process goes first because it writes into the folder being deleted. Recorded requests go
// with the folder, so read them before stopping; afterwards requests() returns an empty list.
void ScriptedServer::stop() {
  stopServerProcess(process_);
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }
}

// Parses the whole log anew on each call and returns copies, so a result does not grow as more
// requests arrive.
std::vector<RecordedRequest> ScriptedServer::requests() const {
  std::vector<RecordedRequest> out;
  if (folder_.empty()) return out;
  std::ifstream in(fs::u8path(folder_ + "/requests.jsonl"), std::ios::binary);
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
    // The log carries the body in base64, so bytes that are not valid JSON text come through
    // unchanged.
    request.body = base64Decode(stringMember(entry, "body"));
    out.push_back(std::move(request));
  }
  return out;
}

// Works like requests() on the other log. The size of the result is the number of TLS handshakes
// since start() or the last clearRequests().
std::vector<RecordedHandshake> ScriptedServer::handshakes() const {
  std::vector<RecordedHandshake> out;
  if (folder_.empty()) return out;
  std::ifstream in(fs::u8path(folder_ + "/handshakes.jsonl"), std::ios::binary);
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

// The routes file is left alone, so this does not restart the reply sequence of any route;
// setRoutes() does that.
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
