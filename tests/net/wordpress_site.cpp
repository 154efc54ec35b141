/*
 * Reads the description of a running WordPress from a JSON file, drives that site through its
 * control command and sends it bare libcurl requests. The fixture ties these together: SetUp loads
 * the description, resets the site and then notes the size of the PHP log, and TearDown reads the
 * log from that offset on and fails the test on lines that concern the plugin. rawRequest fills a
 * RawReply through two libcurl callbacks, and the header lookups work on the pairs they stored.
 */
#include "wordpress_site.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/ascii_text.h"
#include "https/curl_handles.h"
#include "https/trust_store.h"

namespace quillmere::test {

namespace {

// A missing key and a value of another type both give an empty string, so loadWordPressSite can
// check its required members with empty() alone.
std::string stringAt(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

WordPressLogin loginAt(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_object()) return {};
  return {stringAt(*it, "login"), stringAt(*it, "email"), stringAt(*it, "password")};
}

// Joins three bytes into a 24-bit number and cuts it into four 6-bit indexes: "Man" is 0x4D616E,
// which gives 19, 22, 5, 46 and so "TWFu".
std::string base64(std::string_view bytes) {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte from 0x80 up would be sign-extended and
    // overwrite the bits of its neighbours.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += Alphabet[(v >> 18) & 63];
    out += Alphabet[(v >> 12) & 63];
    out += Alphabet[(v >> 6) & 63];
    out += Alphabet[v & 63];
  }
  // One byte is left: its 8 bits fill two digits, the second padded with zero bits, so "M" gives
  // "TQ==".
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += Alphabet[(v >> 18) & 63];
    out += Alphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes are left: 16 bits fill three digits, so "Ma" gives "TWE=".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += Alphabet[(v >> 18) & 63];
    out += Alphabet[(v >> 12) & 63];
    out += Alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// libcurl may hand over a body in several pieces, so each call appends. Returning anything but the
// number of bytes given would make it abort the transfer.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Keeps the headers of the last response only: a redirect's would otherwise mix in.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* target) {
  auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(target);
  // libcurl does not end the header data with a zero byte, so the length has to be passed along.
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // An interim reply such as 100 Continue also begins with a status line, so its headers are
  // dropped when the final reply starts.
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    headers.emplace_back(line.substr(0, colon), value);
  }
  return size * count;
}

}  // namespace

// Members are assigned as they are read, so site can be partly filled when this returns false.
bool loadWordPressSite(WordPressSite& site) {
  const char* folder = std::getenv("QUILLMERE_WORDPRESS");
  if (!folder || !*folder) return false;
  const Json info = parseJson(readText(std::string(folder) + "/wordpress.json"));
  if (!info.is_object()) return false;
  site.site = stringAt(info, "site");
  site.version = stringAt(info, "version");
  site.plainPermalinks = stringAt(info, "permalinks") == "plain";
  site.siteNoAuth = stringAt(info, "site_no_auth");
  site.admin = loginAt(info, "admin");
  site.editor = loginAt(info, "editor");
  site.subscriber = loginAt(info, "subscriber");
  if (auto blog = info.find("blog"); blog != info.end() && blog->is_object()) {
    site.blogSite = stringAt(*blog, "site");
    site.blogAdmin = loginAt(*blog, "admin");
    site.blogControl = stringAt(*blog, "control");
  }
  site.control = stringAt(info, "control");
  site.pluginZip = stringAt(info, "plugin_zip");
  site.pluginFolder = stringAt(info, "plugin_folder");
  site.phpLog = stringAt(info, "php_log");
  site.accessLog = stringAt(info, "access_log");
  site.loginEvents = stringAt(info, "login_events");
  site.refuseLogins = stringAt(info, "refuse_logins");
  // The blog, the logs and the other paths may be empty; TearDown skips its check without phpLog.
  // pluginFolder has to be there because TearDown searches log lines for it, and an empty string
  // would be found in every line.
  return !site.site.empty() && !site.control.empty() && !site.admin.password.empty() &&
         !site.editor.password.empty() && !site.subscriber.password.empty() &&
         !site.pluginFolder.empty();
}

std::string restPath(const WordPressSite& site, const std::string& route) {
  if (!site.plainPermalinks) return "/wp-json" + route;
  std::string query = route;
  // The route becomes part of a query here, so its own '?' has to turn into '&': "/x?a=1" gives
  // "/index.php?rest_route=/x&a=1".
  if (const std::size_t mark = query.find('?'); mark != std::string::npos) query[mark] = '&';
  return "/index.php?rest_route=" + query;
}

std::string siteUrl(const WordPressSite& site, const std::string& base, const std::string& path) {
  constexpr std::string_view Rest = "/wp-json";
  // The prefix is cut off first because restPath puts it back itself for pretty permalinks.
  if (path.starts_with(Rest)) return base + restPath(site, path.substr(Rest.size()));
  return base + path;
}

bool wordpressControl(const WordPressSite& site, const std::vector<std::string>& args,
                      std::string* output) {
  std::vector<std::string> argv = {site.control};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child = startProcess(argv, true);
  if (child.pid < 0) return false;
  // The output is read to its end before the wait: a child blocked on writing output that nobody
  // reads would not exit.
  std::string text, line;
  while (readLine(child, line)) text += line + "\n";
  const int code = waitProcess(child);
  // Set after a non-zero exit too, so a caller can show what the command printed, but left alone
  // when the process did not start.
  if (output) *output = text;
  return code == 0;
}

Json storedOption(const WordPressSite& site) {
  std::string text;
  if (!wordpressControl(site, {"option-get"}, &text)) return Json(Json::value_t::discarded);
  return parseJson(text);
}

// Empty can mean that the header is absent or that it has no value; hasHeader tells the two apart.
std::string RawReply::header(std::string_view name) const {
  const std::string wanted = toLowerAscii(name);
  std::string found;
  for (const auto& [key, value] : headers)
    if (toLowerAscii(key) == wanted) found = value;
  return found;
}

std::vector<std::string> RawReply::headerValues(std::string_view name) const {
  const std::string wanted = toLowerAscii(name);
  std::vector<std::string> values;
  for (const auto& [key, value] : headers)
    if (toLowerAscii(key) == wanted) values.push_back(value);
  return values;
}

bool RawReply::hasHeader(std::string_view name) const {
  const std::string wanted = toLowerAscii(name);
  for (const auto& entry : headers)
    if (toLowerAscii(entry.first) == wanted) return true;
  return false;
}

RawReply rawRequest(const std::string& method, const std::string& url,
                    const std::vector<std::string>& headers, const std::string& body) {
  RawReply reply;
  EasyHandle curl(curl_easy_init());
  if (!curl) {
    reply.error = "no curl handle";
    return reply;
  }
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  // libcurl keeps a pointer to the list and does not copy it, so it must stay alive until the
  // transfer is over.
  HeaderList listGuard(list);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  // CURLOPT_CUSTOMREQUEST changes just the method word; the post fields are what make libcurl send
  // a body. A POST sets them even when empty, so that it goes out as a request with a body of
  // length 0.
  if (!body.empty() || method == "POST") {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    // With the size given, a zero byte does not end the body.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  if (list) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
  // Keeps libcurl from using signals for its timeouts, which would act on the whole test process.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // No redirects: a test sees exactly what the site answered.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // The system's roots as the program reads them: libcurl's own default is a CA file that a
  // Windows build does not have.
  if (!useProcessTrustStore(handle)) {
    reply.error = "cannot use the process's trust store";
    return reply;
  }
  const CURLcode code = curl_easy_perform(handle);
  // An HTTP error such as 404 is still CURLE_OK here, so it shows in status while error stays
  // empty.
  if (code != CURLE_OK) {
    reply.error = curl_easy_strerror(code);
    return reply;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

std::string basicCredentials(const std::string& user, const std::string& pass) {
  return "Basic " + base64(user + ":" + pass);
}

// Opening at the end makes the position the size. A missing file counts as 0, so a log created
// during a test is later read from its beginning.
std::size_t fileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

std::string textFrom(const std::string& path, std::size_t offset) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs before the first test of each suite; libcurl accepts repeated initialisation, so several
// suites can share one program.
void WordPressTest::SetUpTestSuite() {
  curl_global_init(CURL_GLOBAL_ALL);
}

void WordPressTest::SetUp() {
  NetTest::SetUp();
  // A skip inside NetTest::SetUp leaves that function but not this one, so it has to be asked for
  // here.
  if (IsSkipped()) return;
  if (!loadWordPressSite(site_))
    GTEST_SKIP() << "needs the test WordPress: scripts/testnet run -- scripts/wordpress run -- CMD";
  ASSERT_TRUE(wordpressControl(site_, {"reset", site_.pluginZip}));
  // Taken after the reset, so that what PHP logs during the reset is not held against the test.
  logStart_ = fileSize(site_.phpLog);
}

void WordPressTest::TearDown() {
  // GoogleTest calls TearDown for a test skipped in SetUp as well, when there may be no log to
  // read.
  if (!IsSkipped() && !site_.phpLog.empty()) {
    // WordPress 6.1 on PHP 8.2 logs Deprecated lines of its own; only the plugin's count,
    // and any fatal or parse error, whoever raised it.
    std::istringstream log(textFrom(site_.phpLog, logStart_));
    std::string line, found;
    while (std::getline(log, line))
      if (line.find(site_.pluginFolder) != std::string::npos ||
          line.find("PHP Fatal error") != std::string::npos ||
          line.find("PHP Parse error") != std::string::npos)
        found += line + "\n";
    EXPECT_EQ(found, "") << "PHP logged this while the test ran";
  }
  NetTest::TearDown();
}

}  // namespace quillmere::test
