// Site requests over real TLS in the test network: the exact request of each method, redirects
// (HTTPS only, and never to another origin while credentials are on, whatever the headers
// say), the body limit, the two time-outs, the plugin probe, and a host whose certificate does
// not match.
#include "site/site_request.h"

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/base64.h"
#include "scripted_server.h"
#include "silent_listener.h"
#include "site/site_reply.h"

namespace quillmere {
namespace {

using test::jsonReply;
using test::redirectReply;
using test::ScriptedReply;
using test::ScriptedServer;

using Clock = std::chrono::steady_clock;

// One message stands for each failure tested here: a refused redirect, a body over the limit, a
// time-out, a certificate mismatch. The tests tell the causes apart by reply.status and by what
// the servers recorded.
constexpr char DidNotAnswer[] = "The site did not answer.";
// probePlugin appends this route to the base URL it is given, so a site under /blog is asked at
// /blog/wp-json/quillmere/v1/status.
constexpr char StatusPath[] = "/wp-json/quillmere/v1/status";
constexpr char NamePath[] = "/wp-json/quillmere/v1/name";

// Clock is steady, so a change of the wall clock during a test cannot spoil a measured wait. The
// cast drops fractions of a millisecond.
long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Sends the text exactly as given, for replies that need not be JSON.
ScriptedReply textReply(int status, const std::string& body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

class SiteRequestNetTest : public test::NetTest {
 protected:
  // libcurl's global set-up is done once, before the first test of the suite makes a request, and
  // undone after the last one.
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
};

// Runs a table of requests against one server and compares what the server recorded with what was
// asked for. A route repeats its last reply, so several rows can use the same route and still get
// the same answer.
TEST_F(SiteRequestNetTest, SendsEachMethodWithJsonHeadersAndCredentialsOnlyWhenGiven) {
  ScriptedServer server;
  ASSERT_TRUE(server.start(
      {.names = {"shop.test"}},
      {{.method = "GET", .path = StatusPath, .replies = {jsonReply(200, {{"ok", true}})}},
       {.method = "POST", .path = NamePath, .replies = {jsonReply(201, {{"host", "shop.test"}})}},
       {.method = "DELETE", .path = NamePath, .replies = {textReply(404, "gone")}}}))
      << server.error();
  // The password "abcd EFGH:1234" has a space and a colon on purpose: Basic credentials are split
  // at the first colon, so later ones belong to the password and must arrive unchanged.
  const struct {
    const char* method;
    const char* path;
    std::string body;
    const char* user;
    const char* pass;
    int status;
    const char* replyBody;
  } cases[] = {
      {"GET", StatusPath, "", "", "", 200, R"({"ok":true})"},
      {"POST", NamePath, R"({"alias":"bob","login":"x"})", "ann", "abcd EFGH:1234", 201,
       R"({"host":"shop.test"})"},
      {"DELETE", NamePath, R"({"alias":"bob"})", "ann", "pw", 404, "gone"},
      // Without a body: no Content-Type and nothing sent, whatever the method.
      {"DELETE", NamePath, "", "ann", "pw", 404, "gone"},
      {"POST", NamePath, "", "", "", 201, R"({"host":"shop.test"})"},
      // A user with an empty password still sends credentials.
      {"GET", StatusPath, "", "ann", "", 200, R"({"ok":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " body=" + c.body + " user=" + c.user);
    // The record is emptied for each row, so that the count below covers this row's request alone.
    server.clearRequests();
    const SiteReply reply = siteRequest(c.method, server.url(c.path), c.body, c.user, c.pass);
    // A completed transfer is no error, whatever its status.
    EXPECT_EQ(reply.error, "");
    // The 404 row matters here: siteRequest hands the status and body on and leaves it to the
    // caller to judge them.
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.replyBody);

    const auto seen = server.requests();
    // Exactly one request: neither a repeat nor a first try without credentials may reach the
    // site. ASSERT also guards the access to seen[0].
    ASSERT_EQ(seen.size(), 1u);
    const test::RecordedRequest& request = seen[0];
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.path);
    EXPECT_TRUE(request.tls);
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("user-agent"), "Quillmere/0.001");
    EXPECT_EQ(request.body, c.body);
    if (c.body.empty()) {
      EXPECT_FALSE(request.hasHeader("content-type"));
      // A length of 0 and no length at all both mean that no body was sent; which of them appears
      // may depend on the method.
      EXPECT_TRUE(request.header("content-length").empty() ||
                  request.header("content-length") == "0");
    } else {
      EXPECT_EQ(request.header("content-type"), "application/json");
    }
    // The user name alone decides whether credentials go out. The std::string is needed because
    // c.user is a char pointer, and comparing it with "" would compare addresses.
    if (std::string(c.user).empty()) {
      EXPECT_FALSE(request.hasHeader("authorization"));
      EXPECT_FALSE(request.hasHeader("x-quillmere-auth"));
    } else {
      // Both headers must carry the same value. For user "ann" with an empty password the encoded
      // text is "ann:", which gives "Basic YW5uOg==".
      const std::string basic = "Basic " + base64Encode(std::string(c.user) + ":" + c.pass);
      EXPECT_EQ(request.header("authorization"), basic);
      EXPECT_EQ(request.header("x-quillmere-auth"), basic);
    }
  }
}

// The routes form one chain, /r5 to /r4 to /r3 to /r2 to /r1 to /final, so the starting point sets
// the number of redirects. The chain mixes relative and absolute targets, two hosts and all the
// redirect codes in use.
TEST_F(SiteRequestNetTest, FollowsUpToFourHttpsRedirects) {
  ScriptedServer server;
  ASSERT_TRUE(
      server.start({.names = {"shop.test", "other.test"}},
                   {{.path = "/r5", .replies = {redirectReply("/r4", 301)}},
                    {.path = "/r4", .replies = {redirectReply("https://other.test/r3")}},
                    {.path = "/r3", .replies = {redirectReply("/r2", 307)}},
                    {.path = "/r2", .replies = {redirectReply("https://shop.test/r1", 308)}},
                    {.path = "/r1", .replies = {redirectReply("/final", 303)}},
                    {.path = "/final", .replies = {jsonReply(200, {{"ok", true}})}}}))
      << server.error();
  // Four redirects, across hosts too, when no credentials go with the request.
  SiteReply reply = siteRequest("GET", "https://shop.test/r4", "", "", "");
  EXPECT_EQ(reply.error, "");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"ok":true})");
  // /r4, /r3, /r2, /r1 and /final: four redirects make five requests.
  EXPECT_EQ(server.requests().size(), 5u);

  server.clearRequests();
  // Starting one step earlier makes /r1's 303 the fifth redirect. The request stops there, so the
  // status is 303 and /final is not asked; the five requests are /r5 to /r1.
  reply = siteRequest("GET", "https://shop.test/r5", "", "", "");
  EXPECT_EQ(reply.error, DidNotAnswer);
  EXPECT_EQ(reply.status, 303);
  EXPECT_EQ(server.requests().size(), 5u);
}

// The plain server has a route for /x and would answer it. Its empty record therefore shows that
// nothing was sent, not that something was sent and failed.
TEST_F(SiteRequestNetTest, ARedirectToPlainHttpIsNotFollowed) {
  ScriptedServer site;
  ASSERT_TRUE(site.start({.names = {"shop.test"}},
                         {{.path = "/go", .replies = {redirectReply("http://other.test/x")}}}))
      << site.error();
  ScriptedServer plain;
  ASSERT_TRUE(plain.start({.names = {"other.test"}, .plainHttp = true}, {{.path = "/x"}}))
      << plain.error();
  const SiteReply reply = siteRequest("GET", "https://shop.test/go", "", "", "");
  EXPECT_EQ(reply.error, DidNotAnswer);
  // The status of the refused redirect stays in the reply beside the error; 302 is what
  // redirectReply uses when no code is given.
  EXPECT_EQ(reply.status, 302);
  EXPECT_TRUE(plain.requests().empty());

  // Nor does a plain http URL go out in the first place.
  EXPECT_EQ(siteRequest("GET", "http://other.test/x", "", "", "").error, DidNotAnswer);
  EXPECT_TRUE(plain.requests().empty());
}

// All three names lead to one server, and /there would answer under each of them. A redirect
// followed by mistake would thus succeed and show up as a second request.
TEST_F(SiteRequestNetTest, WithCredentialsARedirectIsFollowedOnTheSameHostOnly) {
  ScriptedServer server;
  ASSERT_TRUE(
      server.start({.names = {"shop.test", "www.shop.test", "other.test"}},
                   {{.method = "*", .path = "/here", .replies = {redirectReply("/there", 307)}},
                    {.method = "*", .path = "/there", .replies = {jsonReply(200, {{"ok", true}})}},
                    {.method = "*",
                     .path = "/away",
                     .replies = {redirectReply("https://other.test/there", 307)}},
                    {.method = "*",
                     .path = "/www",
                     .replies = {redirectReply("https://www.shop.test/there", 301)}}}))
      << server.error();
  const std::string basic = "Basic " + base64Encode("ann:pw");

  SiteReply reply = siteRequest("POST", "https://shop.test/here", R"({"a":1})", "ann", "pw");
  EXPECT_EQ(reply.error, "");
  EXPECT_EQ(reply.status, 200);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  // The second request is the one made after the redirect. It must carry both credential headers
  // again, or the site would see an anonymous request.
  EXPECT_EQ(seen[1].target, "/there");
  EXPECT_EQ(seen[1].header("authorization"), basic);
  EXPECT_EQ(seen[1].header("x-quillmere-auth"), basic);

  for (const char* path : {"/away", "/www"}) {
    server.clearRequests();
    reply = siteRequest("POST", std::string("https://shop.test") + path, R"({"a":1})", "ann", "pw");
    EXPECT_EQ(reply.error, DidNotAnswer) << path;
    seen = server.requests();
    ASSERT_EQ(seen.size(), 1u) << path;
    EXPECT_EQ(seen[0].target, path);
  }
}

// The login must reach nobody but the site: whatever the headers say, a redirect that leaves
// the site's scheme, host or port ends the request before anything is sent there.
TEST_F(SiteRequestNetTest, WithCredentialsNoRedirectTrickTakesTheLoginElsewhere) {
  // A reply with a second status line, which once made the program stop watching Location
  // while libcurl still followed it.
  ScriptedReply twoStatusLines;
  twoStatusLines.status = 302;
  // The first header's name is spelled like a status line and is listed before Location. Code that
  // took it for a new reply with status 200 would no longer see the 302 as a redirect.
  twoStatusLines.headers = {{"HTTP/1.1 200 OK", "x"}, {"Location", "https://other.test/steal"}};
  ScriptedServer site;
  ASSERT_TRUE(site.start(
      {.names = {"shop.test"}},
      {{.method = "*", .path = "/two", .replies = {twoStatusLines}},
       {.method = "*", .path = "/hop", .replies = {redirectReply("/away", 307)}},
       {.method = "*",
        .path = "/away",
        .replies = {redirectReply("https://other.test/steal", 307)}},
       {.method = "*", .path = "/plain", .replies = {redirectReply("http://shop.test/steal")}},
       {.method = "*",
        .path = "/plain-other",
        .replies = {redirectReply("http://other.test/steal")}},
       {.method = "*",
        .path = "/port",
        .replies = {redirectReply("https://shop.test:8443/steal")}}}))
      << site.error();
  // Four servers wait wherever a login could end up: another host, the site's name over plain
  // HTTP, another host over plain HTTP, and the site's name on port 8443. They need no routes,
  // because a request without a matching route is recorded as well.
  ScriptedServer other;
  ASSERT_TRUE(other.start({.names = {"other.test"}}, {})) << other.error();
  ScriptedServer plainSite;
  ASSERT_TRUE(plainSite.start({.names = {"shop.test"}, .plainHttp = true}, {}))
      << plainSite.error();
  ScriptedServer plainOther;
  ASSERT_TRUE(plainOther.start({.names = {"other.test"}, .plainHttp = true}, {}))
      << plainOther.error();
  ScriptedServer otherPort;
  ASSERT_TRUE(otherPort.start({.names = {"shop.test"}, .port = 8443}, {})) << otherPort.error();

  // siteTargets lists what the site itself may see. "/hop" shows that the check applies to later
  // hops too: its first redirect stays on the site and is followed, the second leaves it and is
  // refused, so the status is that of "/away", 307.
  const struct {
    const char* path;
    int status;
    std::vector<std::string> siteTargets;
  } cases[] = {
      {"/two", 302, {"/two"}},     {"/hop", 307, {"/hop", "/away"}},
      {"/plain", 302, {"/plain"}}, {"/plain-other", 302, {"/plain-other"}},
      {"/port", 302, {"/port"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    site.clearRequests();
    const SiteReply reply =
        siteRequest("POST", std::string("https://shop.test") + c.path, R"({"a":1})", "ann", "pw");
    EXPECT_EQ(reply.error, DidNotAnswer);
    EXPECT_EQ(reply.status, c.status);
    std::vector<std::string> targets;
    for (const auto& request : site.requests()) targets.push_back(request.target);
    EXPECT_EQ(targets, c.siteTargets);
    // These records are not cleared between cases, since they must stay empty throughout the test.
    for (const ScriptedServer* elsewhere : {&other, &plainSite, &plainOther, &otherPort})
      EXPECT_TRUE(elsewhere->requests().empty()) << elsewhere->url("/");
  }
}

// Redirects on the site keep the method; the body goes again only after 307 and 308, as
// libcurl's own following did.
TEST_F(SiteRequestNetTest, ASameSiteRedirectKeepsTheMethodAndDropsTheBodyAfter301To303) {
  ScriptedServer site;
  // One route for each code, "/r301" to "/r308", all leading to "/there", so that the code is the
  // only thing that differs between cases.
  std::vector<test::ScriptedRoute> routes;
  for (int code : {301, 302, 303, 307, 308})
    routes.push_back({.method = "*",
                      .path = "/r" + std::to_string(code),
                      .replies = {redirectReply("/there", code)}});
  routes.push_back({.method = "*", .path = "/there", .replies = {jsonReply(200, {{"ok", true}})}});
  ASSERT_TRUE(site.start({.names = {"shop.test"}}, routes)) << site.error();
  const std::string basic = "Basic " + base64Encode("ann:pw");
  const std::string body = R"({"alias":"bob"})";

  const struct {
    int code;
    bool bodyAgain;
  } cases[] = {{301, false}, {302, false}, {303, false}, {307, true}, {308, true}};
  for (const char* method : {"POST", "DELETE"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(method) + " " + std::to_string(c.code));
      site.clearRequests();
      const SiteReply reply =
          siteRequest(method, "https://shop.test/r" + std::to_string(c.code), body, "ann", "pw");
      EXPECT_EQ(reply.error, "");
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(reply.body, R"({"ok":true})");
      const auto seen = site.requests();
      // seen[0] is the request that got the redirect, seen[1] the one that followed it.
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[1].target, "/there");
      // Even a 303 leaves POST as POST and DELETE as DELETE; there is no change to GET.
      EXPECT_EQ(seen[1].method, method);
      // A POST to /r302 reaches /there with an empty body, while a POST to /r307 arrives there
      // with {"alias":"bob"} again.
      EXPECT_EQ(seen[1].body, c.bodyAgain ? body : "");
      EXPECT_EQ(seen[1].header("authorization"), basic);
      EXPECT_EQ(seen[1].header("x-quillmere-auth"), basic);
    }
  }
}

// Header lines are libcurl's to parse: one that looks like a status line with a huge number
// changes nothing.
TEST_F(SiteRequestNetTest, AHeaderThatLooksLikeAStatusLineIsOnlyAHeader) {
  ScriptedReply odd = jsonReply(200, {{"ok", true}});
  // The number is too big for a 64-bit integer, so code that read it as a status would overflow or
  // throw. The second line imitates a redirect, to see whether the Location after it is then
  // obeyed under the real status 200.
  odd.headers = {{"HTTP/ 99999999999999999999999", "x"},
                 {"HTTP/1.1 302 Found", "y"},
                 {"Location", "https://other.test/steal"}};
  ScriptedServer site;
  ASSERT_TRUE(
      site.start({.names = {"shop.test"}}, {{.method = "*", .path = "/odd", .replies = {odd}}}))
      << site.error();
  ScriptedServer other;
  ASSERT_TRUE(other.start({.names = {"other.test"}}, {})) << other.error();
  // Run without a user and with one, because redirects are treated differently once credentials
  // are on.
  for (const char* user : {"", "ann"}) {
    SCOPED_TRACE(user);
    const SiteReply reply = siteRequest("GET", "https://shop.test/odd", "", user, "pw");
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"ok":true})");
  }
  EXPECT_TRUE(other.requests().empty());
}

// Checks the limit on both sides: a body of exactly ReplyBodyLimit bytes is a success, one byte
// more is an error. bodyBytes sets the length of the body the server sends.
TEST_F(SiteRequestNetTest, AReplyOverTheBodyLimitIsCutOff) {
  ScriptedServer server;
  ScriptedReply atLimit;
  atLimit.bodyBytes = ReplyBodyLimit;
  ScriptedReply overLimit;
  overLimit.bodyBytes = ReplyBodyLimit + 1;
  ScriptedReply farOver;
  farOver.bodyBytes = 20 * ReplyBodyLimit;
  ASSERT_TRUE(server.start({.names = {"shop.test"}}, {{.path = "/at", .replies = {atLimit}},
                                                      {.path = "/over", .replies = {overLimit}},
                                                      {.path = "/far", .replies = {farOver}}}))
      << server.error();

  SiteReply reply = siteRequest("GET", server.url("/at"), "", "", "");
  EXPECT_EQ(reply.error, "");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.size(), ReplyBodyLimit);

  for (const char* path : {"/over", "/far"}) {
    reply = siteRequest("GET", server.url(path), "", "", "");
    EXPECT_EQ(reply.error, DidNotAnswer) << path;
    // The status line came before the body was cut off, so the status is still 200. A caller must
    // look at error and not take the status as proof of a whole reply.
    EXPECT_EQ(reply.status, 200) << path;
    // The chunk that crossed the limit is kept, and nothing after it.
    EXPECT_GT(reply.body.size(), ReplyBodyLimit) << path;
    // libcurl hands over at most CURL_MAX_WRITE_SIZE bytes at a time, so a body still within the
    // limit can grow past it by no more than that. For "/far", twenty times the limit, this shows
    // that the transfer really stopped early.
    EXPECT_LE(reply.body.size(), ReplyBodyLimit + CURL_MAX_WRITE_SIZE) << path;
  }
}

// Each half sets one time-out to a second and the other much longer, so the time taken shows which
// of them ended the wait.
TEST_F(SiteRequestNetTest, ConnectAndTransferTimeOutsEndTheWait) {
  test::SilentListener silent(test::testnetAddress("other.test"));
  ASSERT_TRUE(silent.ok());
  Clock::time_point start = Clock::now();
  SiteReply reply = siteRequest("GET", "https://other.test/x", "", "", "",
                                {.connectSeconds = 1, .transferSeconds = 20});
  long took = msSince(start);
  EXPECT_EQ(reply.error, DidNotAnswer);
  EXPECT_EQ(reply.status, 0);
  // The lower bound shows that the request did wait and did not fail at once; 900 instead of 1000
  // leaves room for timer rounding. The upper bound is far below the 20 seconds allowed for the
  // transfer.
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 5000);

  ScriptedServer server;
  ScriptedReply slow = jsonReply(200, {{"ok", true}});
  // The reply would come after 4 seconds. Ending below 3500 ms therefore means that the one-second
  // transfer limit stopped the wait, not the reply and not the 8 seconds for connecting.
  slow.delayMs = 4000;
  ASSERT_TRUE(server.start({.names = {"shop.test"}}, {{.path = "/slow", .replies = {slow}}}))
      << server.error();
  start = Clock::now();
  reply = siteRequest("GET", server.url("/slow"), "", "", "",
                      {.connectSeconds = 8, .transferSeconds = 1});
  took = msSince(start);
  EXPECT_EQ(reply.error, DidNotAnswer);
  // No status line had arrived when time ran out, so the status stays 0.
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.body, "");
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 3500);
}

TEST_F(SiteRequestNetTest, AHostWhoseCertificateDoesNotMatchIsRefused) {
  ScriptedServer server;
  // The server listens for wrong.test too, but its certificate does not list that name. Its status
  // route would report a current plugin, though the check must fail before any route is reached.
  ASSERT_TRUE(server.start(
      {.names = {"shop.test"}, .uncertifiedNames = {"wrong.test"}},
      {{.path = StatusPath, .replies = {jsonReply(200, {{"login", "names"}, {"ok", true}})}}}))
      << server.error();
  // The same server answers by its certified name.
  EXPECT_EQ(siteRequest("GET", "https://shop.test/x", "", "", "").error, "");
  server.clearRequests();

  const SiteReply reply = siteRequest("GET", "https://wrong.test/x", "", "ann", "pw");
  EXPECT_EQ(reply.error, DidNotAnswer);
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(probePlugin("https://wrong.test"), PluginState::Absent);
  // The TLS handshake fails before a request is sent, so neither the login nor the probe reaches
  // the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SiteRequestNetTest, ProbeReadsThePluginStateFromTheStatusRoute) {
  ScriptedServer server;
  // The four replies are used up in order, one for each probe of /blog. The second try in
  // plain-permalink form goes to another path and so takes none of them.
  ASSERT_TRUE(server.start(
      {.names = {"shop.test"}},
      {{.path = std::string("/blog") + StatusPath,
        .replies = {jsonReply(200, {{"login", "names"}, {"ok", true}}),
                    jsonReply(200, {{"ok", true}}), textReply(200, R"({"login": "names"})"),
                    jsonReply(500, {{"login", "names"}, {"ok", true}})}}}))
      << server.error();
  // "login" together with "ok" means Current and "ok" alone means Older. "login" without "ok" is
  // Absent, and so is a complete body under status 500.
  for (PluginState expected :
       {PluginState::Current, PluginState::Older, PluginState::Absent, PluginState::Absent}) {
    EXPECT_EQ(probePlugin("https://shop.test/blog"), expected);
  }
  // No route: WordPress's 404.
  EXPECT_EQ(probePlugin("https://shop.test"), PluginState::Absent);

  // A reply that shows no plugin is asked again in WordPress's plain-permalink form; a plugin
  // found at once is not.
  const auto seen = server.requests();
  // The first two probes take one request each; the third, the fourth and the one without /blog
  // take two each: 1 + 1 + 2 + 2 + 2 = 8. Hence seen[3] is the third probe's second try and
  // seen[7] the last probe's.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, std::string("/blog") + StatusPath);
  EXPECT_FALSE(seen[0].hasHeader("authorization"));
  EXPECT_FALSE(seen[0].hasHeader("x-quillmere-auth"));
  EXPECT_EQ(seen[1].target, std::string("/blog") + StatusPath);
  EXPECT_EQ(seen[2].target, std::string("/blog") + StatusPath);
  EXPECT_EQ(seen[3].method, "GET");
  EXPECT_EQ(seen[3].target, "/blog/index.php?rest_route=/quillmere/v1/status");
  EXPECT_FALSE(seen[3].hasHeader("authorization"));
  EXPECT_FALSE(seen[3].hasHeader("x-quillmere-auth"));
  EXPECT_EQ(seen[7].target, "/index.php?rest_route=/quillmere/v1/status");

  // Nobody listening at all: no second try.
  server.stop();
  // A site that cannot be reached gives the same Absent as one that answers without the plugin, so
  // this value alone does not tell a caller which it was.
  EXPECT_EQ(probePlugin("https://shop.test/blog"), PluginState::Absent);
}

}  // namespace
}  // namespace quillmere
