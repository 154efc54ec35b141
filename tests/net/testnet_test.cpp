// The test network itself: real TLS with host-name checks against the run's CA, DNS answers
// in the order a test sets them, and the scripted server's replies and record. Uses libcurl
// directly, so a fault here is the harness's and not the program's.
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "https/curl_handles.h"
#include "scripted_server.h"

namespace quillmere::test {
namespace {

struct Transfer {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  long verifyResult = -1;
  long redirects = 0;
  long elapsedMs = 0;
};

size_t appendBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One transfer with libcurl's defaults for certificates: the peer and its host name are
// checked against the system bundle, which inside the test network holds the run's CA.
Transfer transfer(const std::string& method, const std::string& url, const std::string& body = {},
                  const std::vector<std::string>& headers = {}, long timeoutMs = 10000) {
  Transfer t;
  EasyHandle curl(curl_easy_init());
  if (!curl) {
    t.code = CURLE_FAILED_INIT;
    return t;
  }
  HeaderList list;
  for (const std::string& h : headers) list.reset(curl_slist_append(list.release(), h.c_str()));
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (!body.empty()) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t.body);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  const auto started = std::chrono::steady_clock::now();
  t.code = curl_easy_perform(c);
  t.elapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count());
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
  curl_easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &t.verifyResult);
  curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &t.redirects);
  return t;
}

// SRV answers as the C resolver gives them, in answer order.
struct Srv {
  int priority, weight, port;
  std::string target;
  bool operator==(const Srv&) const = default;
};

void PrintTo(const Srv& s, std::ostream* os) {
  *os << "{" << s.priority << " " << s.weight << " " << s.port << " " << s.target << "}";
}

// -1 when the name does not exist (NXDOMAIN) or the query failed.
int querySrvInOrder(const std::string& name, std::vector<Srv>& out) {
  out.clear();
  std::vector<unsigned char> answer(65536);
  int length =
      res_query(name.c_str(), ns_c_in, ns_t_srv, answer.data(), static_cast<int>(answer.size()));
  if (length < 0) return -1;
  ns_msg message;
  if (ns_initparse(answer.data(), length, &message) != 0) return -1;
  for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
    ns_rr rr;
    if (ns_parserr(&message, ns_s_an, i, &rr) != 0) return -1;
    if (ns_rr_type(rr) != ns_t_srv || ns_rr_rdlen(rr) < 7) continue;
    const unsigned char* data = ns_rr_rdata(rr);
    char target[NS_MAXDNAME];
    if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, target, sizeof target) < 0)
      return -1;
    out.push_back({static_cast<int>(ns_get16(data)), static_cast<int>(ns_get16(data + 2)),
                   static_cast<int>(ns_get16(data + 4)), target});
  }
  return static_cast<int>(out.size());
}

class TestnetTest : public NetTest {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
};

TEST_F(TestnetTest, ScriptedRouteAnswersOverVerifiedTls) {
  ScriptedServer server;
  ASSERT_TRUE(
      server.start({.names = {"shop.test"}}, {{.method = "GET",
                                               .path = "/wp-json/quillmere/v1/status",
                                               .replies = {jsonReply(200, {{"version", "1"}})}}}))
      << server.error();
  Transfer t = transfer("GET", server.url("/wp-json/quillmere/v1/status"));
  ASSERT_EQ(t.code, CURLE_OK) << curl_easy_strerror(t.code);
  EXPECT_EQ(t.verifyResult, 0);
  EXPECT_EQ(t.status, 200);
  EXPECT_EQ(t.body, R"({"version":"1"})");
}

// A name missing from the certificate must be refused even though the same server, with a
// certificate from the trusted CA, answers it: the check is of the name, not only the chain.
TEST_F(TestnetTest, HostNotOnCertificateFailsVerification) {
  ScriptedServer server;
  ASSERT_TRUE(
      server.start({.names = {"shop.test"}, .uncertifiedNames = {"other.test", "www.shop.test"}},
                   {{.method = "*", .path = "/", .prefix = true}}))
      << server.error();
  for (const char* url : {"https://other.test/", "https://www.shop.test/"}) {
    Transfer t = transfer("GET", url);
    EXPECT_EQ(t.code, CURLE_PEER_FAILED_VERIFICATION) << url << ": " << curl_easy_strerror(t.code);
  }
  EXPECT_EQ(transfer("GET", "https://shop.test/").code, CURLE_OK);
  EXPECT_EQ(server.requests().size(), 1u);
}

// The client's choice among SRV answers depends on their order, so the DNS server must keep
// the order the test set, also when the answer is too big for UDP and comes over TCP, and a
// test must be able to change the answers between queries.
TEST_F(TestnetTest, SrvAnswersKeepTheOrderTheTestSet) {
  const std::string name = "_bsvalias._tcp.shop.test";
  std::vector<Srv> first = {
      {10, 0, 443, "a.b.c"}, {5, 0, 8443, "d.e.f"}, {10, 0, 443, "g.h.i"}, {1, 0, 443, ""}};
  std::vector<Srv> many;
  for (int i = 0; i < 60; ++i)
    many.push_back({60 - i, i, 443, "target-" + std::to_string(i) + ".srv1.test"});

  for (const std::vector<Srv>* want : {&first, &many}) {
    std::vector<DnsRecord> records;
    for (const Srv& s : *want)
      records.push_back(
          srvRecord(name, s.priority, s.weight, s.port, s.target.empty() ? "." : s.target + "."));
    ASSERT_TRUE(setDnsRecords(records));
    std::vector<Srv> got;
    ASSERT_EQ(querySrvInOrder(name, got), static_cast<int>(want->size()));
    EXPECT_EQ(got, *want);
  }

  ASSERT_TRUE(clearDnsRecords());
  std::vector<Srv> got;
  EXPECT_EQ(querySrvInOrder(name, got), -1) << "a name without records is NXDOMAIN";
  EXPECT_EQ(h_errno, HOST_NOT_FOUND);
}

// A test's A record makes a new host name that both the client and the server resolve.
TEST_F(TestnetTest, TestSetARecordServesANewHost) {
  ASSERT_TRUE(setDnsRecords({aRecord("g.h.i", "127.0.0.22")}));
  ScriptedServer server;
  ASSERT_TRUE(server.start({.names = {"g.h.i"}}, {{.path = "/x"}})) << server.error();
  Transfer t = transfer("GET", "https://g.h.i/x");
  ASSERT_EQ(t.code, CURLE_OK) << curl_easy_strerror(t.code);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].address, "127.0.0.22");
}

TEST_F(TestnetTest, RecordsMethodTargetHeadersAndBody) {
  ScriptedServer server;
  ASSERT_TRUE(
      server.start({.names = {"pay.test"}}, {{.method = "POST",
                                              .path = "/api/p2p/",
                                              .prefix = true,
                                              .replies = {jsonReply(201, Json::object())}}}))
      << server.error();
  const std::string body = R"({"satoshis":1,"note":"caf\u00e9 ✓"})";
  Transfer t = transfer("POST", server.url("/api/p2p/bob@pay.test?x=1&y=%20"), body,
                        {"Content-Type: application/json", "X-Quillmere-Auth: Basic dTpw"});
  ASSERT_EQ(t.code, CURLE_OK) << curl_easy_strerror(t.code);
  EXPECT_EQ(t.status, 201);

  std::vector<RecordedRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/p2p/bob@pay.test?x=1&y=%20");
  EXPECT_EQ(seen[0].address, testnetAddress("pay.test"));
  EXPECT_EQ(seen[0].port, 443);
  EXPECT_TRUE(seen[0].tls);
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("X-QUILLMERE-AUTH"), "Basic dTpw");
  EXPECT_EQ(seen[0].header("host"), "pay.test");
  EXPECT_FALSE(seen[0].hasHeader("authorization"));
  EXPECT_EQ(seen[0].body, body);

  server.clearRequests();
  EXPECT_TRUE(server.requests().empty());
}

// What the scripted replies do on the wire: the cases that the client tests build on.
TEST_F(TestnetTest, ScriptedRepliesBehaveOnTheWire) {
  ScriptedServer plain;
  ASSERT_TRUE(plain.start({.names = {"other.test"}, .plainHttp = true}, {{.path = "/plain"}}))
      << plain.error();
  ScriptedReply slow = jsonReply(200, Json::object());
  slow.delayMs = 1500;
  ScriptedReply big;
  big.bodyBytes = 3'000'000;
  ScriptedReply hangUp;
  hangUp.hangUp = true;
  ScriptedServer server;
  ASSERT_TRUE(server.start(
      {.names = {"shop.test", "srv1.test"}},
      {{.path = "/limited",
        .replies = {jsonReply(429, Json::object()), jsonReply(429, Json::object()),
                    jsonReply(200, {1})}},
       {.path = "/moved", .replies = {redirectReply("https://srv1.test/landing", 301)}},
       {.path = "/landing", .replies = {jsonReply(200, "landed")}},
       {.path = "/to-http", .replies = {redirectReply("http://other.test/plain")}},
       {.path = "/slow", .replies = {slow}},
       {.path = "/big", .replies = {big}},
       {.path = "/hang-up", .replies = {hangUp}},
       {.method = "DELETE", .path = "/only-delete"}}))
      << server.error();

  struct Case {
    const char* name;
    std::string method, url;
    long timeoutMs;
    CURLcode code;
    long status;
    size_t bodySize;
  };
  const std::vector<Case> cases = {
      {"first 429", "GET", server.url("/limited"), 5000, CURLE_OK, 429, 2},
      {"second 429", "GET", server.url("/limited"), 5000, CURLE_OK, 429, 2},
      {"then 200", "GET", server.url("/limited"), 5000, CURLE_OK, 200, 3},
      {"200 repeats", "GET", server.url("/limited"), 5000, CURLE_OK, 200, 3},
      {"redirect to another host", "GET", server.url("/moved"), 5000, CURLE_OK, 200, 8},
      {"redirect to http refused", "GET", server.url("/to-http"), 5000, CURLE_UNSUPPORTED_PROTOCOL,
       302, 0},
      {"plain http", "GET", plain.url("/plain"), 5000, CURLE_OK, 200, 2},
      {"delay hits the time-out", "GET", server.url("/slow"), 500, CURLE_OPERATION_TIMEDOUT, 0, 0},
      {"delay within the time-out", "GET", server.url("/slow"), 5000, CURLE_OK, 200, 2},
      {"body of N bytes", "GET", server.url("/big"), 10000, CURLE_OK, 200, 3'000'000},
      {"hang-up", "GET", server.url("/hang-up"), 5000, CURLE_GOT_NOTHING, 0, 0},
      {"method must match", "GET", server.url("/only-delete"), 5000, CURLE_OK, 404, 17},
      {"method matches", "DELETE", server.url("/only-delete"), 5000, CURLE_OK, 200, 2},
      {"query is not part of the path", "DELETE", server.url("/only-delete?a=b"), 5000, CURLE_OK,
       200, 2},
  };
  for (const Case& c : cases) {
    Transfer t = transfer(c.method, c.url, {}, {}, c.timeoutMs);
    EXPECT_EQ(t.code, c.code) << c.name << ": " << curl_easy_strerror(t.code);
    EXPECT_EQ(t.status, c.status) << c.name;
    EXPECT_EQ(t.body.size(), c.bodySize) << c.name << ": " << t.body.substr(0, 80);
  }

  // The redirect was followed to the other name of the same server; the timed-out request
  // was recorded although it got no answer.
  std::vector<RecordedRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), cases.size());
  EXPECT_EQ(seen[5].target, "/landing");
  EXPECT_EQ(seen[5].header("host"), "srv1.test");
  EXPECT_EQ(seen[7].target, "/slow");
  ASSERT_EQ(plain.requests().size(), 1u);
  EXPECT_FALSE(plain.requests()[0].tls);
}

TEST_F(TestnetTest, NewRoutesStartTheirCountsAfresh) {
  ScriptedServer server;
  ASSERT_TRUE(server.start({.names = {"shop.test"}},
                           {{.path = "/n", .replies = {jsonReply(200, 1), jsonReply(200, 2)}}}))
      << server.error();
  EXPECT_EQ(transfer("GET", server.url("/n")).body, "1");
  EXPECT_EQ(transfer("GET", server.url("/n")).body, "2");
  ASSERT_TRUE(
      server.setRoutes({{.path = "/n", .replies = {jsonReply(503, 3), jsonReply(200, 4)}}}));
  Transfer t = transfer("GET", server.url("/n"));
  EXPECT_EQ(t.status, 503);
  EXPECT_EQ(t.body, "3");
  EXPECT_EQ(transfer("GET", server.url("/n")).body, "4");
}

// A second server on the same address and port cannot start, and says why; the first one is
// stopped and its address free again once its object is gone.
TEST_F(TestnetTest, BusyAddressFailsStartAndStopFreesIt) {
  {
    ScriptedServer first;
    ASSERT_TRUE(first.start({.names = {"shop.test"}}, {})) << first.error();
    ScriptedServer second;
    EXPECT_FALSE(second.start({.names = {"www.shop.test"}}, {}));
    EXPECT_NE(second.error().find("127.0.0.10:443"), std::string::npos) << second.error();
    EXPECT_FALSE(second.running());
  }
  ScriptedServer again;
  EXPECT_TRUE(again.start({.names = {"shop.test"}}, {})) << again.error();
  ScriptedServer unknown;
  EXPECT_FALSE(unknown.start({.names = {"nowhere.invalid"}}, {}));
}

}  // namespace
}  // namespace quillmere::test
