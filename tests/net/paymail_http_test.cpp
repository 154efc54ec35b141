// The chain HTTP client against real HTTPS servers of the test network: statuses, redirects
// (HTTPS only), certificate checks that loopback names do not escape, the 429 back-off, the
// house pin, refused connections and the body limit.
#include "https/paymail_http.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/build_config.h"
#include "scripted_server.h"
#include "silent_listener.h"

namespace quillmere {
namespace {

using test::jsonReply;
using test::redirectReply;
using test::ScriptedReply;
using test::ScriptedServer;

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds, so a wait of 399.9 ms reads as 399. Lower bounds in the tests
// below sit a little under the nominal time.
long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Takes the body as raw text, so a test can answer with HTML, an empty body or a trailing line
// break, which jsonReply's encoded values would not give.
ScriptedReply textReply(int status, const std::string& body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = body;
  reply.headers = {{"Content-Type", "text/plain"}};
  return reply;
}

// Expected errors come from the linked libcurl itself, so a release that rewords its messages does
// not break the tests. The comparisons are exact: the client has to pass this text on with nothing
// added.
std::string curlText(CURLcode code) {
  return curl_easy_strerror(code);
}

class ChainHttpNetTest : public test::NetTest {};

TEST_F(ChainHttpNetTest, GetSucceedsExactlyFor2xxAndKeepsTheBodyEitherWay) {
  ScriptedServer server;
  ASSERT_TRUE(server.start({.names = {"shop.test"}},
                           {{.path = "/ok", .replies = {jsonReply(200, {{"a", 1}})}},
                            {.path = "/created", .replies = {textReply(201, "made")}},
                            {.path = "/missing", .replies = {textReply(404, "<html>gone</html>")}},
                            {.path = "/broken", .replies = {textReply(500, "plain words\n")}}}))
      << server.error();
  const struct {
    const char* path;
    bool ok;
    const char* error;
    const char* body;
  } cases[] = {
      {"/ok", true, "", R"({"a":1})"},
      {"/created", true, "", "made"},
      {"/missing", false, "HTTP 404", "<html>gone</html>"},
      // A GET's error is the bare status line, whatever the body says.
      {"/broken", false, "HTTP 500", "plain words\n"},
  };
  for (const auto& c : cases) {
    // Both outputs start dirty: a success has to empty the error, and the body has to be replaced,
    // not appended to.
    std::string body = "stale";
    std::string error = "stale";
    EXPECT_EQ(httpGet(server.url(c.path), body, error), c.ok) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(body, c.body) << c.path;
  }
  const auto seen = server.requests();
  // Four calls, four requests: neither the 404 nor the 500 made the GET try again.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].method, "GET");
  // A GET goes out without a User-Agent, while the POST test further down expects one.
  EXPECT_FALSE(seen[0].hasHeader("user-agent"));
}

TEST_F(ChainHttpNetTest, GetFollowsRedirectsAndTheFinalStatusDecides) {
  ScriptedServer server;
  ASSERT_TRUE(
      server.start({.names = {"shop.test", "pay.test"}},
                   {{.path = "/moved", .replies = {redirectReply("https://pay.test/doc", 301)}},
                    {.path = "/doc", .replies = {jsonReply(200, {{"here", true}})}},
                    {.path = "/lost", .replies = {redirectReply("/gone", 301)}},
                    {.path = "/gone", .replies = {textReply(404, "none")}}}))
      << server.error();
  std::string body;
  std::string error;
  // An absolute Location on another host: the 301 itself is no failure, and the body is the one
  // from the end of the chain.
  EXPECT_TRUE(httpGet(server.url("/moved"), body, error)) << error;
  EXPECT_EQ(body, R"({"here":true})");

  // Here Location is a bare path, resolved against the same server. The body still holds the
  // previous document, so "none" also shows that it was replaced.
  EXPECT_FALSE(httpGet(server.url("/lost"), body, error));
  EXPECT_EQ(error, "HTTP 404");
  EXPECT_EQ(body, "none");

  const auto seen = server.requests();
  // Two requests for each GET, in the order /moved, /doc, /lost, /gone, which puts the redirected
  // request at index 1.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].target, "/doc");
  // The second hop has to reach pay.test's own address, not stay on the one that served /moved.
  EXPECT_EQ(seen[1].address, test::testnetAddress("pay.test"));
}

TEST_F(ChainHttpNetTest, NothingIsSentOverPlainHttpNotEvenAfterARedirect) {
  ScriptedServer plain;
  // Answers any method on any path, so a request that did slip out over plain HTTP would be
  // recorded and fail the empty check at the end.
  ASSERT_TRUE(plain.start({.names = {"other.test"}, .plainHttp = true},
                          {{.method = "*", .path = "/", .prefix = true}}))
      << plain.error();
  ScriptedServer server;
  ASSERT_TRUE(server.start(
      {.names = {"shop.test"}},
      {{.path = "/downgrade", .replies = {redirectReply("http://other.test/plain", 301)}}}))
      << server.error();

  std::string body;
  std::string error;
  // The first hop is HTTPS and gets its 301; the refusal comes when the redirect names an http
  // address, and it reads the same as for a direct http URL.
  EXPECT_FALSE(httpGet(server.url("/downgrade"), body, error));
  EXPECT_EQ(error, curlText(CURLE_UNSUPPORTED_PROTOCOL));
  EXPECT_FALSE(httpGet(plain.url("/plain"), body, error));
  EXPECT_EQ(error, curlText(CURLE_UNSUPPORTED_PROTOCOL));
  EXPECT_FALSE(httpPostJson(plain.url("/plain"), "{}", body, error, 12, 1));
  EXPECT_EQ(error, curlText(CURLE_UNSUPPORTED_PROTOCOL));
  EXPECT_TRUE(plain.requests().empty());
  // The one request is /downgrade itself, which shows that the redirect was really received before
  // it was refused.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ChainHttpNetTest, CertificatesAreCheckedForEveryNameLoopbackIncluded) {
  // Listens on 127.0.0.1 with a certificate for kivo.example only.
  ScriptedServer server;
  // The server also listens on other.test's address, so the names tried below get as far as the
  // TLS handshake. Without a listener there they would fail to connect, and the certificate check
  // would go untested.
  ASSERT_TRUE(server.start({.names = {"kivo.example"},
                            .uncertifiedNames = {"other.test"},
                            .addresses = {"127.0.0.1", test::testnetAddress("other.test")}},
                           {{.method = "*", .path = "/", .prefix = true}}))
      << server.error();
  std::string body;
  std::string error;
  // The control case: the certificate's issuer is accepted and its name matches, so the failures
  // that follow are due to the name alone.
  EXPECT_TRUE(httpGet("https://kivo.example/x", body, error)) << error;
  for (const char* url : {"https://127.0.0.1/x", "https://localhost/x", "https://other.test/x"}) {
    EXPECT_FALSE(httpGet(url, body, error)) << url;
    EXPECT_EQ(error, curlText(CURLE_PEER_FAILED_VERIFICATION)) << url;
    EXPECT_FALSE(httpPostJson(url, "{}", body, error, 12, 1)) << url;
    EXPECT_EQ(error, curlText(CURLE_PEER_FAILED_VERIFICATION)) << url;
  }
  // Three names, each tried with GET and POST, add nothing to the count: the handshake fails
  // before any HTTP request is sent.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ChainHttpNetTest, PostSendsTheJsonAsIsAndReportsAFailedStatusWithItsBody) {
  ScriptedServer server;
  ASSERT_TRUE(server.start(
      {.names = {"pay.test"}},
      {{.method = "POST", .path = "/ok", .replies = {jsonReply(200, {{"address", "1abc"}})}},
       {.method = "POST", .path = "/bad", .replies = {textReply(400, "{\"code\":\"no\"}\r\n")}}}))
      << server.error();
  const std::string json = R"({"amount":1,"dt":5,"purpose":"payment"})";
  std::string body;
  std::string error;
  EXPECT_TRUE(httpPostJson(server.url("/ok"), json, body, error, 12, 1)) << error;
  EXPECT_EQ(body, R"({"address":"1abc"})");
  EXPECT_EQ(error, "");

  EXPECT_FALSE(httpPostJson(server.url("/bad"), json, body, error, 12, 3));
  // The bytes E2 80 93 are an en dash in UTF-8. Unlike a GET, a POST adds the reply's body to the
  // status, here without the CRLF that the server sent after it.
  EXPECT_EQ(error, "HTTP 400 \xE2\x80\x93 {\"code\":\"no\"}");

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);  // a 400 is not retried
  EXPECT_EQ(seen[0].method, "POST");
  // Compared byte for byte, so parsing the JSON and writing it out again with other spacing or key
  // order would fail here.
  EXPECT_EQ(seen[0].body, json);
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("user-agent"), "Orbisdale-Kivo/0.1");
}

// Runs the POST on its own thread and notes when each attempt reaches the server.
struct TimedPost {
  bool ok = false;
  std::string body;
  std::string error;
  // Length of the whole call, back-off waits included.
  long totalMs = 0;
  // When the polling loop noticed each request, which can be a few milliseconds after it really
  // arrived.
  std::vector<long> arrivalsMs;
};

// The server must already be running. expectedRequests only tells the loop when to stop watching;
// it does not limit the POST, so a caller that cares about extra requests has to count them
// afterwards.
TimedPost timedPost(const ScriptedServer& server, const std::string& url, int attempts,
                    std::size_t expectedRequests) {
  TimedPost result;
  const auto start = Clock::now();
  // This thread writes ok, body, error and totalMs, while the loop below touches only arrivalsMs,
  // so the two share result without a lock.
  std::thread post([&] {
    result.ok = httpPostJson(url, "{}", result.body, result.error, 12, attempts);
    result.totalMs = msSince(start);
  });
  // The 8 second cap ends the watch when fewer requests come than expected; the test then fails on
  // its counts instead of hanging.
  while (result.arrivalsMs.size() < expectedRequests && msSince(start) < 8000) {
    const std::size_t seen = server.requests().size();
    while (result.arrivalsMs.size() < seen) result.arrivalsMs.push_back(msSince(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Needed before result is returned: the thread writes into it by reference, and its fields are
  // complete only once it has ended.
  post.join();
  return result;
}

TEST_F(ChainHttpNetTest, A429IsTriedAgainAfter400AndThen800Milliseconds) {
  ScriptedServer server;
  ASSERT_TRUE(server.start(
      {.names = {"pay.test"}},
      {{.method = "POST",
        .path = "/dest",
        .replies = {textReply(429, "slow"), textReply(429, "slow"), jsonReply(200, {{"ok", 1}})}}}))
      << server.error();
  const TimedPost post = timedPost(server, server.url("/dest"), 3, 3);
  EXPECT_TRUE(post.ok) << post.error;
  EXPECT_EQ(post.body, R"({"ok":1})");
  ASSERT_EQ(post.arrivalsMs.size(), 3u);
  const long firstGap = post.arrivalsMs[1] - post.arrivalsMs[0];
  const long secondGap = post.arrivalsMs[2] - post.arrivalsMs[1];
  // The 5 ms of slack covers late polling: a first arrival noticed 2 ms late turns a 400 ms gap
  // into 398. Staying under 800 tells this wait from the doubled one that follows.
  EXPECT_GE(firstGap, 395);
  EXPECT_LT(firstGap, 800);
  EXPECT_GE(secondGap, 795);
  EXPECT_LT(secondGap, 1200);
}

TEST_F(ChainHttpNetTest, A429OnTheLastAttemptFailsAtOnceWithTheRateLimitLine) {
  ScriptedServer server;
  // The single scripted 429 also answers the second request of the two-attempt case.
  ASSERT_TRUE(server.start({.names = {"pay.test"}},
                           {{.method = "POST", .path = "/dest", .replies = {textReply(429, "")}}}))
      << server.error();
  const std::string line =
      "HTTP 429 \xE2\x80\x93 WhatsOnChain is rate-limiting. Wait a few seconds and try again.";
  // With two attempts there is one 400 ms wait between them. Another 800 ms after the last would
  // bring the total to 1200 and break the 1000 ms bound.
  const struct {
    int attempts;
    std::size_t requests;
    long minMs;
    long maxMs;  // under 400 for one attempt: no back-off was slept
  } cases[] = {
      {1, 1, 0, 390},
      {0, 1, 0, 390},  // fewer than one attempt still makes one
      {2, 2, 400, 1000},
  };
  for (const auto& c : cases) {
    // Requests left from the previous case would satisfy timedPost's loop at once and spoil the
    // count below.
    server.clearRequests();
    const TimedPost post = timedPost(server, server.url("/dest"), c.attempts, c.requests);
    EXPECT_FALSE(post.ok) << c.attempts;
    EXPECT_EQ(post.error, line) << c.attempts;
    EXPECT_EQ(server.requests().size(), c.requests) << c.attempts;
    EXPECT_GE(post.totalMs, c.minMs) << c.attempts;
    EXPECT_LT(post.totalMs, c.maxMs) << c.attempts;
  }
}

TEST_F(ChainHttpNetTest, ARefusedConnectionFailsWithLibcurlsTextAndNoRetry) {
  // Nothing listens on srv4.test.
  std::string body;
  std::string error;
  EXPECT_FALSE(httpGet("https://srv4.test/x", body, error));
  EXPECT_EQ(error, curlText(CURLE_COULDNT_CONNECT));
  const auto start = Clock::now();
  EXPECT_FALSE(httpPostJson("https://srv4.test/x", "{}", body, error, 12, 3));
  EXPECT_EQ(error, curlText(CURLE_COULDNT_CONNECT));
  // Three attempts were allowed, yet the call ends before even the first 400 ms back-off could
  // have passed.
  EXPECT_LT(msSince(start), 390);
}

// A host that takes the connection but never answers the TLS handshake is given up at the
// GET's connect time-out, long before its whole-transfer limit; a host that answers too
// slowly, at the whole-transfer limit.
TEST_F(ChainHttpNetTest, AGetEndsAtItsConnectTimeOutAndAtItsTransferTimeOut) {
  test::SilentListener silent(test::testnetAddress("other.test"));
  ASSERT_TRUE(silent.ok());
  std::string body;
  std::string error;
  Clock::time_point start = Clock::now();
  // The limits are far apart on purpose of the check: ending between 0.9 and 5 seconds can only be
  // the 1 second connect limit, not the 20 second one. Both limits give the same error text, so
  // the time taken is what tells them apart.
  EXPECT_FALSE(
      httpGet("https://other.test/x", body, error, {.connectSeconds = 1, .totalSeconds = 20}));
  long took = msSince(start);
  EXPECT_EQ(error, curlText(CURLE_OPERATION_TIMEDOUT));
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 5000);

  ScriptedServer server;
  ScriptedReply slow = jsonReply(200, {{"ok", true}});
  slow.delayMs = 4000;
  ASSERT_TRUE(server.start({.names = {"shop.test"}}, {{.path = "/slow", .replies = {slow}}}))
      << server.error();
  start = Clock::now();
  // The limits are now the other way round: the connection succeeds, and the transfer limit of 1
  // second cuts the wait. Ending under 3500 ms shows that the reply due after 4000 ms was not
  // waited for.
  EXPECT_FALSE(httpGet(server.url("/slow"), body, error, {.connectSeconds = 8, .totalSeconds = 1}));
  took = msSince(start);
  EXPECT_EQ(error, curlText(CURLE_OPERATION_TIMEDOUT));
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 3500);
}

TEST_F(ChainHttpNetTest, HouseDomainConnectsToItsPinWhateverDnsSays) {
  // DNS sends both house names to other.test's address, where nothing listens.
  const std::string elsewhere = test::testnetAddress("other.test");
  ASSERT_TRUE(test::setDnsRecords({test::aRecord(std::string(HouseDomain), elsewhere),
                                   test::aRecord("www." + std::string(HouseDomain), elsewhere)}));
  ScriptedServer house;
  // Listens on the pinned address alone, with a certificate for both house names: the pin changes
  // where the client connects, while the name it verifies stays the same.
  ASSERT_TRUE(house.start({.names = {std::string(HouseDomain), "www." + std::string(HouseDomain)},
                           .addresses = {std::string(HouseHostPin)}},
                          {{.method = "*", .path = "/", .prefix = true}}))
      << house.error();
  ScriptedServer shop;
  ASSERT_TRUE(shop.start({.names = {"shop.test"}}, {{.path = "/x"}})) << shop.error();

  std::string body;
  std::string error;
  EXPECT_TRUE(httpGet("https://" + std::string(HouseDomain) + "/a", body, error)) << error;
  EXPECT_TRUE(httpGet("https://www." + std::string(HouseDomain) + "/b", body, error)) << error;
  EXPECT_TRUE(httpPostJson("https://" + std::string(HouseDomain) + "/c", "{}", body, error, 12, 1))
      << error;
  // Naming the house in the query pins nothing for the host that is asked.
  EXPECT_TRUE(httpGet("https://shop.test/x?next=" + std::string(HouseDomain), body, error))
      << error;

  const auto seen = house.requests();
  // The bare name, the www name and the POST: the pin holds for both names and both methods.
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& request : seen) EXPECT_EQ(request.address, std::string(HouseHostPin));
  EXPECT_EQ(shop.requests().size(), 1u);
}

TEST_F(ChainHttpNetTest, ABodyPastTheLimitAbortsTheTransfer) {
  ScriptedReply atLimit;
  // The limit is inclusive: a body of exactly ChainBodyLimit bytes passes, and one byte more
  // fails.
  atLimit.bodyBytes = ChainBodyLimit;
  ScriptedReply pastLimit;
  pastLimit.bodyBytes = ChainBodyLimit + 1;
  ScriptedServer server;
  ASSERT_TRUE(server.start({.names = {"pay.test"}},
                           {{.method = "*", .path = "/at", .replies = {atLimit}},
                            {.method = "*", .path = "/past", .replies = {pastLimit}}}))
      << server.error();
  std::string body;
  std::string error;
  EXPECT_TRUE(httpGet(server.url("/at"), body, error)) << error;
  EXPECT_EQ(body.size(), ChainBodyLimit);
  EXPECT_FALSE(httpGet(server.url("/past"), body, error));
  // libcurl reports a write error when the receiving callback refuses data, so it is the client
  // that ends this transfer, not the server.
  EXPECT_EQ(error, curlText(CURLE_WRITE_ERROR));
  // Only an upper bound, since how much arrived before the abort is left open.
  EXPECT_LE(body.size(), ChainBodyLimit);
  EXPECT_FALSE(httpPostJson(server.url("/past"), "{}", body, error, 12, 1));
  EXPECT_EQ(error, curlText(CURLE_WRITE_ERROR));
}

}  // namespace
}  // namespace quillmere
