// Certificate checks with the process's one trust store and with the connections of a job
// shared: a CA that nothing trusts and a name missing from the certificate are refused with
// the program's texts, also right after the same job made a good connection. Each rule of the
// trust decision on its own certificate, with the reason the handshake gives: where the
// system decides (Windows), the reason comes from its chain engine.
#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <optional>
#include <string>

#include "https/job_connections.h"
#include "https/paymail_http.h"
#include "https/trust_store.h"
#include "platform/platform.h"
#include "scripted_server.h"
#include "site/site_request.h"
#include "system_distrust.h"

namespace quillmere {
namespace {

using test::ScriptedServer;
using test::ServerOptions;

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

size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

// One transfer with the process's trust: libcurl's result and the handshake's verification
// result (X509_V_OK when the chain passed, whatever came after).
std::pair<CURLcode, long> transferTo(const std::string& url) {
  CURL* handle = curl_easy_init();
  if (!handle) return {CURLE_FAILED_INIT, -1};
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 20L);
  CURLcode result = useProcessTrustStore(handle) ? curl_easy_perform(handle) : CURLE_FAILED_INIT;
  long verify = -1;
  curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verify);
  curl_easy_cleanup(handle);
  return {result, verify};
}

// Each rule on a certificate made for it. OpenSSL leaves the host name to libcurl, which
// checks it after the handshake and records no reason of OpenSSL's (X509_V_ERR_UNSPECIFIED);
// the system's SSL policy checks it inside the handshake.
TEST_F(TrustStoreNetTest, EachRuleRefusesItsCertificateForItsOwnReason) {
  const bool system = platform::systemDecidesServerTrust();
  struct Case {
    const char* rule;
    ServerOptions options;
    const char* url;
    CURLcode result;
    long reason;
  } cases[] = {
      {"a trusted chain", {.names = {"shop.test"}}, "https://shop.test/x", CURLE_OK, X509_V_OK},
      {"an unknown root",
       {.names = {"other.test"}, .untrustedCa = true},
       "https://other.test/x",
       CURLE_PEER_FAILED_VERIFICATION,
       X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
      {"a wrong name",
       {.names = {"shop.test"}, .uncertifiedNames = {"wrong.test"}},
       "https://wrong.test/x",
       CURLE_PEER_FAILED_VERIFICATION,
       system ? X509_V_ERR_HOSTNAME_MISMATCH : X509_V_ERR_UNSPECIFIED},
      {"an expired certificate",
       {.names = {"shop.test"}, .expiredCertificate = true},
       "https://shop.test/x",
       CURLE_PEER_FAILED_VERIFICATION,
       X509_V_ERR_CERT_HAS_EXPIRED},
      {"a certificate for clients only",
       {.names = {"shop.test"}, .certificateUsage = "clientAuth"},
       "https://shop.test/x",
       CURLE_PEER_FAILED_VERIFICATION,
       X509_V_ERR_INVALID_PURPOSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ScriptedServer server;
    ASSERT_TRUE(server.start(c.options, {{.method = "*", .path = "/", .prefix = true}}))
        << server.error();
    const auto [result, reason] = transferTo(c.url);
    EXPECT_EQ(result, c.result) << curl_easy_strerror(result);
    EXPECT_EQ(reason, c.reason) << X509_verify_cert_error_string(reason);
    if (c.result != CURLE_OK) expectRefused(c.url, server);
  }
}

// After a redirect the new connection is checked against the new host's name, and only its:
// each server's certificate names its own host alone.
TEST_F(TrustStoreNetTest, ARedirectToAnotherHostIsCheckedAgainstThatHost) {
  ScriptedServer shop;
  ASSERT_TRUE(
      shop.start({.names = {"shop.test"}, .uncertifiedNames = {"wrong.test"}},
                 {{.path = "/moved", .replies = {test::redirectReply("https://pay.test/id")}},
                  {.path = "/astray", .replies = {test::redirectReply("https://wrong.test/id")}}}))
      << shop.error();
  ScriptedServer pay;
  ASSERT_TRUE(pay.start({.names = {"pay.test"}},
                        {{.path = "/id", .replies = {test::jsonReply(200, {{"a", 1}})}}}))
      << pay.error();
  std::string body;
  std::string error;
  EXPECT_TRUE(httpGet("https://shop.test/moved", body, error)) << error;
  EXPECT_EQ(body, R"({"a":1})");
  EXPECT_FALSE(httpGet("https://shop.test/astray", body, error));
  EXPECT_EQ(error, curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION));
  EXPECT_EQ(pay.requests().size(), 1u);
}

// A root that the system's Disallowed store holds is refused although the root store trusts
// it; once it is out of there again, the same chain passes.
TEST_F(TrustStoreNetTest, ARootInTheDisallowedStoreIsRefused) {
  if (!test::systemHasDisallowedStore()) GTEST_SKIP() << "no Disallowed store on this system";
  ScriptedServer server;
  ASSERT_TRUE(
      server.start({.names = {"shop.test"}}, {{.method = "*", .path = "/", .prefix = true}}))
      << server.error();
  {
    const test::DistrustedCertificate distrusted(test::testnetFolder() + "/ca/ca.crt");
    ASSERT_TRUE(distrusted.active()) << distrusted.error();
    const auto [result, reason] = transferTo("https://shop.test/x");
    EXPECT_EQ(result, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(result);
    EXPECT_EQ(reason, X509_V_ERR_CERT_REJECTED) << X509_verify_cert_error_string(reason);
    expectRefused("https://shop.test/x", server);
  }
  const auto [result, reason] = transferTo("https://shop.test/x");
  EXPECT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
  EXPECT_EQ(reason, X509_V_OK);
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
