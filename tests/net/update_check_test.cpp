// The update check's transfer over real TLS in the test network: the one plain GET it sends,
// the statuses and redirects it follows or refuses, the body limit, and the certificate check.
#include "app/update_check.h"

#include <curl/curl.h>

#include <string>

#include "scripted_server.h"
#include "site/site_request.h"

namespace quillmere {
namespace {

using test::redirectReply;
using test::ScriptedReply;
using test::ScriptedServer;

// The HTML page that the scripted server answers with; the build number, where there is one,
// stands in body.
ScriptedReply page(int status, const std::string& body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = body;
  reply.headers = {{"Content-Type", "text/html"}};
  return reply;
}

// libcurl's global state is set up once, before the suite's first transfer, and released after its
// last.
class UpdateCheckNetTest : public test::NetTest {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
};

TEST_F(UpdateCheckNetTest, SendsOnePlainGetAndReadsTheAnnouncedBuild) {
  ScriptedServer server;
  ASSERT_TRUE(server.start({.names = {"shop.test"}},
                           {{.path = "/", .replies = {page(200, "<p>Current build: 0.002</p>")}}}))
      << server.error();
  // The build is the announced version in thousandths, so 0.002 reads as 2.
  EXPECT_EQ(fetchPageBuild(server.url("/")), 2);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[0].header("user-agent"), "Quillmere/0.001");
  EXPECT_FALSE(seen[0].hasHeader("authorization"));
  EXPECT_FALSE(seen[0].hasHeader("content-type"));
}

// The 404 and 500 pages carry a readable number, so their -1 can only come from the status. The
// 204 and the last 200 have an accepted status but no number. 1.5 gives 1500, which shows that
// missing decimals count as zeros.
TEST_F(UpdateCheckNetTest, StatusesOutside200To399AndPagesWithoutANumberGiveNoBuild) {
  struct Case {
    int status;
    const char* body;
    int expected;
  } cases[] = {
      {200, "Version 1.5", 1500}, {204, "", -1},        {299, "Version 0.003", 3},
      {404, "Version 0.009", -1}, {500, "Version 0.009", -1}, {200, "no number here", -1},
  };
  // A new server for each case, since the reply is fixed when it starts.
  for (const Case& c : cases) {
    ScriptedServer server;
    ASSERT_TRUE(server.start({.names = {"shop.test"}},
                             {{.path = "/", .replies = {page(c.status, c.body)}}}))
        << server.error();
    EXPECT_EQ(fetchPageBuild(server.url("/")), c.expected) << c.status << " " << c.body;
  }
}

// One server holds both names, so its request list counts the whole chain across hosts. The hops
// mix relative and absolute targets and five different redirect routes.
TEST_F(UpdateCheckNetTest, FollowsFiveHttpsRedirectsAndNoMore) {
  ScriptedServer server;
  ASSERT_TRUE(server.start({.names = {"shop.test", "other.test"}},
                           {{.path = "/r6", .replies = {redirectReply("/r5", 301)}},
                            {.path = "/r5", .replies = {redirectReply("https://other.test/r4")}},
                            {.path = "/r4", .replies = {redirectReply("/r3", 307)}},
                            {.path = "/r3", .replies = {redirectReply("/r2", 308)}},
                            {.path = "/r2", .replies = {redirectReply("https://shop.test/r1")}},
                            {.path = "/r1", .replies = {redirectReply("/page", 303)}},
                            {.path = "/page", .replies = {page(200, "Version 0.004")}}}))
      << server.error();
  // r5, r4, r3, r2, r1 and page: five redirects make six requests.
  EXPECT_EQ(fetchPageBuild("https://shop.test/r5"), 4);
  EXPECT_EQ(server.requests().size(), 6u);
  // Without this the next count would include the six requests above.
  server.clearRequests();
  // Starting one hop earlier, the sixth request gets r1's redirect, which would be the sixth
  // followed; the page is never asked for.
  EXPECT_EQ(fetchPageBuild("https://shop.test/r6"), -1);
  EXPECT_EQ(server.requests().size(), 6u);
}

// The plain server offers a page with a readable build, so -1 cannot come from its content. Its
// empty request list shows that neither the redirect nor the direct URL led to a request there.
TEST_F(UpdateCheckNetTest, PlainHttpIsNeverFetchedNotEvenByRedirect) {
  ScriptedServer site;
  ASSERT_TRUE(site.start({.names = {"shop.test"}},
                         {{.path = "/go", .replies = {redirectReply("http://other.test/page")}}}))
      << site.error();
  ScriptedServer plain;
  ASSERT_TRUE(plain.start({.names = {"other.test"}, .plainHttp = true},
                          {{.path = "/page", .replies = {page(200, "Version 0.009")}}}))
      << plain.error();
  EXPECT_EQ(fetchPageBuild("https://shop.test/go"), -1);
  EXPECT_EQ(fetchPageBuild("http://other.test/page"), -1);
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(UpdateCheckNetTest, ABodyOverTheLimitOrAWrongCertificateGivesNoBuild) {
  ScriptedServer server;
  ScriptedReply huge = page(200, "");
  // One byte past the limit, the smallest body that must be refused.
  huge.bodyBytes = ReplyBodyLimit + 1;
  ASSERT_TRUE(server.start({.names = {"shop.test"}, .uncertifiedNames = {"wrong.test"}},
                           {{.path = "/huge", .replies = {huge}},
                            {.path = "/", .replies = {page(200, "Version 0.005")}}}))
      << server.error();
  EXPECT_EQ(fetchPageBuild(server.url("/huge")), -1);
  // The same server gives a build under its certified name, so the failure for wrong.test below
  // comes from the name and not from the page.
  EXPECT_EQ(fetchPageBuild("https://shop.test/"), 5);
  // Drops the requests made so far, so that the empty list at the end speaks for wrong.test alone.
  server.clearRequests();
  EXPECT_EQ(fetchPageBuild("https://wrong.test/"), -1);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCheckNetTest, ASilentPageEndsAtTheTransferTimeOut) {
  ScriptedServer server;
  ScriptedReply slow = page(200, "Version 0.007");
  // The reply comes after 4 seconds, well past the 1 second allowed for the transfer but within
  // the 8 for connecting, so it is the transfer limit that ends the request. The page itself holds
  // a valid build, which would be returned if the limit were not applied.
  slow.delayMs = 4000;
  ASSERT_TRUE(server.start({.names = {"shop.test"}}, {{.path = "/", .replies = {slow}}}))
      << server.error();
  EXPECT_EQ(fetchPageBuild(server.url("/"), {.connectSeconds = 8, .transferSeconds = 1}), -1);
}

}  // namespace
}  // namespace quillmere
