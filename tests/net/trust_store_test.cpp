// Certificate checks with the process's one trust store and with the connections of a job
// shared: a CA that nothing trusts and a name missing from the certificate are refused with
// the program's texts, also right after the same job made a good connection.
#include <curl/curl.h>

#include <optional>
#include <string>

#include "scripted_server.h"
#include "site/site_request.h"
#include "wallet/chain_http.h"
#include "wallet/job_connections.h"

namespace quillmere {
namespace {

using test::ScriptedServer;

constexpr char DidNotAnswer[] = "The site did not answer.";

class TrustStoreNetTest : public test::NetTest {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
};

// Every client of the program refuses the URL, and nothing reaches the server.
void expectRefused(const std::string& url, const ScriptedServer& server) {
  SCOPED_TRACE(url);
  const std::string refused = curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION);
  for (const char* user : {"", "ann"}) {
    const SiteReply reply = siteRequest("POST", url, R"({"a":1})", user, "pw");
    EXPECT_EQ(reply.error, DidNotAnswer) << user;
    EXPECT_EQ(reply.status, 0) << user;
  }
  std::string body;
  std::string error;
  EXPECT_FALSE(httpGet(url, body, error));
  EXPECT_EQ(error, refused);
  EXPECT_FALSE(httpPostJson(url, "{}", body, error, 12, 1));
  EXPECT_EQ(error, refused);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TrustStoreNetTest, AnUntrustedCaAndAWrongNameAreRefusedInAJobAndOutside) {
  ScriptedServer trusted;
  ASSERT_TRUE(trusted.start({.names = {"shop.test"}, .uncertifiedNames = {"wrong.test"}},
                            {{.method = "*", .path = "/", .prefix = true}}))
      << trusted.error();
  ScriptedServer untrusted;
  ASSERT_TRUE(untrusted.start({.names = {"other.test"}, .untrustedCa = true},
                              {{.method = "*", .path = "/", .prefix = true}}))
      << untrusted.error();

  for (bool inJob : {false, true}) {
    SCOPED_TRACE(inJob ? "in a job" : "outside a job");
    std::optional<JobConnections> job;
    if (inJob) job.emplace();
    // A good connection first, which a job keeps open (and whose TLS session it keeps).
    std::string body;
    std::string error;
    EXPECT_TRUE(httpGet("https://shop.test/x", body, error)) << error;
    EXPECT_EQ(siteRequest("GET", "https://shop.test/x", "", "ann", "pw").error, "");
    trusted.clearRequests();

    expectRefused("https://wrong.test/x", trusted);
    expectRefused("https://other.test/x", untrusted);
    // The trusted name still goes through after the refusals.
    EXPECT_EQ(siteRequest("GET", "https://shop.test/x", "", "", "").status, 200);
    trusted.clearRequests();
  }
}

// Within a job the transfers to one host share one connection; outside a job each transfer
// has its own, as every transfer has its own handle.
TEST_F(TrustStoreNetTest, TheTransfersOfAJobShareOneConnectionPerHost) {
  ScriptedServer server;
  ASSERT_TRUE(server.start({.names = {"shop.test", "pay.test"}},
                           {{.method = "*", .path = "/", .prefix = true}}))
      << server.error();
  const auto exchange = [] {
    std::string body;
    std::string error;
    EXPECT_EQ(siteRequest("GET", "https://shop.test/status", "", "", "").status, 200);
    EXPECT_EQ(siteRequest("POST", "https://shop.test/name", "{}", "ann", "pw").status, 200);
    EXPECT_TRUE(httpGet("https://pay.test/.well-known/bsvalias", body, error)) << error;
    EXPECT_TRUE(httpGet("https://pay.test/id", body, error)) << error;
    EXPECT_TRUE(httpPostJson("https://pay.test/address", "{}", body, error, 12, 1)) << error;
  };
  const auto handshakesTo = [&server](const char* host) {
    int count = 0;
    for (const test::RecordedHandshake& h : server.handshakes())
      count += h.address == test::testnetAddress(host) ? 1 : 0;
    return count;
  };

  {
    const JobConnections job;
    exchange();
  }
  EXPECT_EQ(server.requests().size(), 5u);
  EXPECT_EQ(handshakesTo("shop.test"), 1);
  EXPECT_EQ(handshakesTo("pay.test"), 1);

  server.clearRequests();
  exchange();
  EXPECT_EQ(handshakesTo("shop.test"), 2);
  EXPECT_EQ(handshakesTo("pay.test"), 3);
}

}  // namespace
}  // namespace quillmere
