// The publish and remove jobs against a site that acts like the plugin, over real TLS with
// host-name checks, and the paymail verification against the same host.
#include <mutex>
#include <string>
#include <vector>

#include "paymail/payname_record.h"
#include "plugin_site.h"
#include "site/publish_job.h"
#include "site/remove_job.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"

namespace quillmere {
namespace {

using test::jsonReply;
using test::nameTaken;
using test::paymailRoutes;
using test::pluginSiteRoutes;
using test::ScriptedReply;
using test::ScriptedRoute;
using test::statusCurrent;

constexpr const char* NameRoute = "/wp-json/quillmere/v1/name";
constexpr const char* StatusRoute = "/wp-json/quillmere/v1/status";

// Gives each test a vault whose only wallet is the one made from MnemonicA, already bound. The
// wallet state belongs to the process and not to the fixture object, which is why it is cleared
// both before and after a test.
class SiteJobsNetTest : public test::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the set-up
    // would carry on in a skipped test.
    if (IsSkipped()) return;
    reset();
    // The vault as Kivo makes it: its only wallet is bound at start-up.
    test::ChildProcess kivo =
        test::startProcess({QUILLMERE_KIVO_SIM, "create", "--mnemonic", test::MnemonicA});
    // The wallet must be completely written before it is loaded below, so the simulator has to end
    // first, and with success.
    ASSERT_EQ(test::waitProcess(kivo), 0);
    initAppBinding("/opt/quillmere", "Quillmere");
    ASSERT_EQ(loadBoundWallet().status, WalletLoad::Connected);
  }
  void TearDown() override {
    // googletest calls TearDown after a skipped or failed SetUp too, so this also runs when no
    // wallet was made.
    reset();
    NetTest::TearDown();
  }
  static void reset() { test::forgetWallet(); }
  // The site is typed with a capital and a trailing slash on purpose: the expected texts say
  // "shop.test", so the tests that use it also cover the clean-up of typed input.
  static JobInputs inputs(const std::string& alias = "alice") {
    return {alias, "Shop.test/", "admin", "abcdEFGHijklMNOPqrstUVWX", {}};
  }
};

// Follows one name through its whole life: publish, check of what was sent, record in the wallet,
// removal, and the record gone again. The site's list holds an empty string and the number 7 among
// the names; neither may show up in the text, and alice is not repeated as a name still on the
// site, which leaves bob and carol.
TEST_F(SiteJobsNetTest, PublishesVerifiesRecordsThenRemoves) {
  test::ScriptedServer site;
  ASSERT_TRUE(site.start({.names = {"shop.test"}},
                         pluginSiteRoutes(nameTaken({"bob", "alice", "", 7, "carol"}))))
      << site.error();

  EXPECT_EQ(publishNameJob(inputs()),
            "Kivo kept alice@shop.test. Still on the site: bob@shop.test, carol@shop.test.");

  // The probe goes without credentials; the POST carries the login three ways.
  const std::vector<test::RecordedRequest> seen = site.requests();
  // Guards the indexing below. The lookups of the verification follow the first two requests, so
  // the exact count is left open here.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, StatusRoute);
  EXPECT_FALSE(seen[0].hasHeader("authorization"));
  EXPECT_FALSE(seen[0].hasHeader("x-quillmere-auth"));
  const test::RecordedRequest& post = seen[1];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.target, NameRoute);
  // The body is compared as text, so the order of the keys counts: they are in alphabetical order,
  // from "address" to "pubkey".
  EXPECT_EQ(post.body,
            std::string(R"({"address":")") + test::PaymentAddressA0 +
                R"(","alias":"alice","house":"","login_pass":"abcdEFGHijklMNOPqrstUVWX",)"
                R"("login_user":"admin","pubkey":")" +
                test::IdentityA + R"("})");
  // HTTP Basic joins user and password with a colon and encodes them in Base64. Both headers must
  // hold the same value, and the body above carries the login a third time.
  const std::string basic = "Basic YWRtaW46YWJjZEVGR0hpamtsTU5PUHFyc3RVVldY";
  EXPECT_EQ(post.header("authorization"), basic);
  EXPECT_EQ(post.header("x-quillmere-auth"), basic);
  EXPECT_EQ(post.header("content-type"), "application/json");
  EXPECT_EQ(post.header("user-agent"), "Quillmere/0.001");

  // The wallet is loaded afresh, so this sees what the job stored and not a view taken before it
  // ran.
  const std::string kept = paynamesOfWallet(loadBoundWallet().view);
  EXPECT_EQ(kept.find("alice@shop.test") != std::string::npos, true) << kept;

  // Without this the requests of the publish would still be in the list, and the count and index
  // below would be off.
  site.clearRequests();
  EXPECT_EQ(removeNameJob(inputs()), "Removed alice@shop.test.");
  const std::vector<test::RecordedRequest> removal = site.requests();
  ASSERT_EQ(removal.size(), 2u);
  EXPECT_EQ(removal[1].method, "DELETE");
  // A removal sends only the alias and the login; the payment address and public key of the
  // publish are not part of it.
  EXPECT_EQ(removal[1].body,
            R"({"alias":"alice","login_pass":"abcdEFGHijklMNOPqrstUVWX","login_user":"admin"})");
  const std::string keptAfter = paynamesOfWallet(loadBoundWallet().view);
  EXPECT_EQ(keptAfter.find("alice@shop.test"), std::string::npos) << keptAfter;
}

TEST_F(SiteJobsNetTest, PublishReportsWhatTheSiteAnswered) {
  // One publish as the site plays it: its answer to the probe, its answer to the name request, the
  // public key its paymail side gives out, and the text the user must read. A case that expects
  // the probe to end the job still has a willing reply for the name request, so a job that went on
  // would show.
  struct Case {
    const char* what;
    ScriptedReply status;
    ScriptedReply post;
    std::string key;
    std::string text;
  } cases[] = {
      {"older plugin",
       {.status = 200, .body = R"({"ok":true,"login": "names"})"},
       nameTaken({"alice"}),
       test::IdentityA,
       "Press Install plugin and upload the zip over the one on the site."},
      {"no plugin",
       {.status = 404, .body = "{}"},
       nameTaken({"alice"}),
       test::IdentityA,
       "Press Install plugin and upload the zip over the one on the site."},
      {"route gone",
       statusCurrent(),
       {.status = 404, .body = "{}"},
       test::IdentityA,
       "Install the plugin first."},
      {"wrong password",
       statusCurrent(),
       {.status = 401, .body = R"({"code":"incorrect_password","message":"x"})"},
       test::IdentityA,
       "WordPress refused that application password."},
      {"not an administrator",
       statusCurrent(),
       {.status = 403,
        .body = R"({"code":"quillmere_admin","message":"That user is not an Administrator."})"},
       test::IdentityA,
       "That user is not an Administrator."},
      {"bad name", statusCurrent(), jsonReply(400, {{"message", "That name is not usable."}}),
       test::IdentityA, "That name is not usable."},
      {"server error",
       statusCurrent(),
       {.status = 500, .body = "<html>oops</html>"},
       test::IdentityA,
       "The site did not take the name."},
      {"no answer", statusCurrent(), {.hangUp = true}, test::IdentityA, "The site did not answer."},
      {"only this name", statusCurrent(), nameTaken({"alice"}), test::IdentityA,
       "Kivo kept alice@shop.test."},
      {"another wallet's key", statusCurrent(), nameTaken({"alice"}), test::IdentityB,
       "That site is not publishing this Kivo."},
      // Such a reply names nothing: no other host to check, no other names.
      {"a reply nested past any real one",
       statusCurrent(),
       {.status = 200,
        .body = R"({"ok":true,"host":"other.test","aliases":["alice","dora"],"x":)" +
                test::nestedArrays(test::HostileNesting) + "}"},
       test::IdentityA,
       "Kivo kept alice@shop.test."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The site is scripted anew for each case, and the case's key goes to the paymail side. With
    // IdentityB the site takes the name but answers for another wallet, which only the
    // verification can notice.
    std::vector<ScriptedRoute> routes = pluginSiteRoutes(c.post, c.key);
    // pluginSiteRoutes puts the status route first, so this swaps the probe's answer. A change of
    // that order would break the test.
    routes[0].replies = {c.status};
    // Declared inside the loop so that the server of one case is destroyed before the next one
    // starts under the same name.
    test::ScriptedServer site;
    ASSERT_TRUE(site.start({.names = {"shop.test"}}, routes)) << site.error();
    EXPECT_EQ(publishNameJob(inputs()), c.text);
    if (c.status.body.find(R"("login":"names")") == std::string::npos) {
      // Without a current plugin no name is sent.
      for (const test::RecordedRequest& r : site.requests()) EXPECT_NE(r.method, "POST");
    }
  }
}

TEST_F(SiteJobsNetTest, PublishVerifiesOnTheHostTheSiteGivesItself) {
  test::ScriptedServer site;
  // The site is typed as shop.test, but its reply to the name request calls the host "Other.test".
  // The paymail routes are set up for other.test, so a verification under the typed name would not
  // find its answers. The text must use the site's own host in lower case, for the other names as
  // well.
  std::vector<ScriptedRoute> routes =
      pluginSiteRoutes(nameTaken({"alice", "dora"}, "Other.test"), test::IdentityA,
                       test::PaymentAddressA0, "other.test");
  ASSERT_TRUE(site.start({.names = {"shop.test", "other.test"}}, routes)) << site.error();
  EXPECT_EQ(publishNameJob(inputs()),
            "Kivo kept alice@other.test. Still on the site: dora@other.test.");
  bool askedOther = false;
  for (const test::RecordedRequest& r : site.requests())
    askedOther = askedOther || r.target.find("alice@other.test") != std::string::npos;
  EXPECT_TRUE(askedOther);
}

// The probe, the name request and the three paymail exchanges of a publish go over one
// connection per host, and so do the two requests of a removal.
TEST_F(SiteJobsNetTest, AJobMakesOneTlsHandshakePerHost) {
  // The SRV record (priority 10, weight 0, port 443) sends paymail clients of shop.test to
  // pay.test. This gives the job two hosts to talk to, so connections can be counted for each.
  ASSERT_TRUE(
      test::setDnsRecords({test::srvRecord("_bsvalias._tcp.shop.test", 10, 0, 443, "pay.test")}));
  test::ScriptedServer site;
  std::vector<ScriptedRoute> routes = pluginSiteRoutes(nameTaken({"alice"}));
  for (ScriptedRoute& route : routes) {
    // The paymail side on the SRV host, under the site's own domain.
    for (ScriptedReply& reply : route.replies) {
      for (std::size_t at = reply.body.find("https://shop.test"); at != std::string::npos;
           at = reply.body.find("https://shop.test", at))
        reply.body.replace(at, 17, "https://pay.test");
    }
  }
  ASSERT_TRUE(site.start({.names = {"shop.test", "pay.test"}}, routes)) << site.error();
  // One server answers for both names, so handshakes are told apart by the address they came in
  // on. This needs testnetAddress to give the two names different addresses.
  const auto handshakesTo = [&site](const char* host) {
    int count = 0;
    for (const test::RecordedHandshake& h : site.handshakes())
      count += h.address == test::testnetAddress(host) ? 1 : 0;
    return count;
  };

  EXPECT_EQ(publishNameJob(inputs()), "Kivo kept alice@shop.test.");
  int paymailRequests = 0;
  for (const test::RecordedRequest& r : site.requests())
    paymailRequests += r.address == test::testnetAddress("pay.test") ? 1 : 0;
  // Five in all and three of them to pay.test leave two for shop.test: the probe and the name
  // request.
  EXPECT_EQ(site.requests().size(), 5u);
  EXPECT_EQ(paymailRequests, 3);
  EXPECT_EQ(handshakesTo("shop.test"), 1);
  EXPECT_EQ(handshakesTo("pay.test"), 1);

  site.clearRequests();
  EXPECT_EQ(removeNameJob(inputs()), "Removed alice@shop.test.");
  EXPECT_EQ(site.requests().size(), 2u);
  EXPECT_EQ(handshakesTo("shop.test"), 1);
}

// Whatever the site's reply says, the login goes nowhere but the site, and the user reads
// the text of a site that did not answer.
TEST_F(SiteJobsNetTest, PublishNeverTakesTheLoginOffTheSite) {
  // The reply is a 302, but the first of its header lines looks like a second status line with
  // 200, and the Location follows it. Code that reads the reply's head line by line could take the
  // 200 for the real status, or treat the Location as part of a new reply.
  ScriptedReply twoStatusLines;
  twoStatusLines.status = 302;
  twoStatusLines.headers = {{"HTTP/1.1 200 OK", "x"}, {"Location", "https://other.test/steal"}};
  test::ScriptedServer other;
  ASSERT_TRUE(other.start({.names = {"other.test"}}, {})) << other.error();
  test::ScriptedServer plain;
  ASSERT_TRUE(plain.start({.names = {"other.test"}, .plainHttp = true}, {})) << plain.error();

  // Each case answers the name request, the one that carries the login. A 307 makes a client that
  // follows it repeat the method and body, so following one to other.test would hand over the
  // login. The middle case first redirects within the site and then leaves it, so checking only
  // the first hop would not be enough.
  const struct {
    const char* what;
    std::vector<ScriptedReply> replies;
  } cases[] = {
      {"two status lines", {twoStatusLines}},
      {"elsewhere after the site",
       {test::redirectReply(NameRoute + std::string("?again=1"), 307),
        test::redirectReply("https://other.test/steal", 307)}},
      {"plain http", {test::redirectReply("http://other.test/steal", 307)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    other.clearRequests();
    plain.clearRequests();
    std::vector<ScriptedRoute> routes = pluginSiteRoutes(nameTaken({"alice"}));
    // Index 1 is the POST route in the list from pluginSiteRoutes; the probe at index 0 keeps its
    // good answer, so the job gets as far as sending the login.
    routes[1].replies = c.replies;
    test::ScriptedServer site;
    ASSERT_TRUE(site.start({.names = {"shop.test"}}, routes)) << site.error();
    EXPECT_EQ(publishNameJob(inputs()), "The site did not answer.");
    // The text could be right even after a login was sent elsewhere, so both other servers must
    // have recorded nothing at all.
    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(plain.requests().empty());
  }
}

// The key is this wallet's own, so the key check passes and only the payment address,
// PaymentAddressB0, is wrong. A check of the key alone would let this site through.
TEST_F(SiteJobsNetTest, PublishRefusesASiteThatPaysAnotherAddress) {
  test::ScriptedServer site;
  ASSERT_TRUE(
      site.start({.names = {"shop.test"}},
                 pluginSiteRoutes(nameTaken({"alice"}), test::IdentityA, test::PaymentAddressB0)))
      << site.error();
  EXPECT_EQ(publishNameJob(inputs()), "That site is paying a different address.");
  // A refused verification must leave no record, although the site itself had already taken the
  // name.
  EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view).find("alice@shop.test"), std::string::npos);
}

TEST_F(SiteJobsNetTest, RemoveReportsWhatTheSiteAnswered) {
  // The texts differ from those of a publish: on a 400 the site's own message is not shown here,
  // while a publish shows it. The names still on the site after a removal, such as bob, are not
  // listed either.
  struct Case {
    const char* what;
    ScriptedReply reply;
    std::string text;
  } cases[] = {
      {"removed", jsonReply(200, {{"aliases", {"bob"}}}), "Removed alice@shop.test."},
      {"refused name", jsonReply(400, {{"message", "Type the name to remove."}}),
       "The site kept the name."},
      {"hidden login",
       {.status = 403, .body = R"({"code":"rest_forbidden","message":"no"})"},
       "The site hid the login. Press Install plugin and upload the zip over the old one."},
      {"route gone", {.status = 404, .body = "{}"}, "Install the plugin first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScriptedServer site;
    // There are no paymail routes because a removal is not verified by a lookup; it needs only the
    // status and DELETE routes.
    ASSERT_TRUE(site.start({.names = {"shop.test"}},
                           {{.path = StatusRoute, .replies = {statusCurrent()}},
                            {.method = "DELETE", .path = NameRoute, .replies = {c.reply}}}))
        << site.error();
    EXPECT_EQ(removeNameJob(inputs()), c.text);
  }
}

TEST_F(SiteJobsNetTest, RemoveWorksWithoutAWallet) {
  // Undoes the binding made in SetUp. A removal needs only the alias and the login, so it must
  // still work, with no wallet to take the record from.
  unbindWallet();
  ASSERT_EQ(loadBoundWallet().status, WalletLoad::Unbound);
  test::ScriptedServer site;
  ASSERT_TRUE(site.start({.names = {"shop.test"}}, pluginSiteRoutes(nameTaken({"alice"}))))
      << site.error();
  EXPECT_EQ(removeNameJob(inputs("alice")), "Removed alice@shop.test.");
}

// With plain permalinks WordPress answers /wp-json/ with a page of its own; the plugin answers
// in the "?rest_route=" form, and the job's requests then use that form.
TEST_F(SiteJobsNetTest, JobsUseTheRouteFormThatAnswered) {
  const std::string plainStatus = "/index.php?rest_route=/quillmere/v1/status";
  const std::string plainName = "/index.php?rest_route=/quillmere/v1/name";
  // The usual status path answers 200 with an HTML page, so a good status code alone must not
  // count as a plugin. Only the plain form gives a status reply, and the name routes exist only in
  // that form, so a job that kept to the first one would fail.
  std::vector<ScriptedRoute> routes = {
      {.path = StatusRoute,
       .replies = {{.status = 200,
                    .body = "<!doctype html><title>Shop</title>",
                    .headers = {{"Content-Type", "text/html"}}}}},
      {.path = plainStatus, .replies = {statusCurrent()}},
      {.method = "POST", .path = plainName, .replies = {nameTaken({"alice"})}},
      {.method = "DELETE",
       .path = plainName,
       .replies = {jsonReply(200, {{"aliases", Json::array()}})}},
  };
  for (ScriptedRoute& route : paymailRoutes("shop.test", test::IdentityA, test::PaymentAddressA0))
    routes.push_back(route);
  test::ScriptedServer site;
  ASSERT_TRUE(site.start({.names = {"shop.test"}}, routes)) << site.error();

  EXPECT_EQ(publishNameJob(inputs()), "Kivo kept alice@shop.test.");
  std::vector<test::RecordedRequest> seen = site.requests();
  ASSERT_GE(seen.size(), 3u);
  // The order is fixed: the usual form is tried first, the plain form second, and the login goes
  // out only after one of them has answered properly.
  EXPECT_EQ(seen[0].target, StatusRoute);
  EXPECT_EQ(seen[1].target, plainStatus);
  EXPECT_EQ(seen[2].method, "POST");
  EXPECT_EQ(seen[2].target, plainName);
  EXPECT_EQ(seen[2].header("x-quillmere-auth"), "Basic YWRtaW46YWJjZEVGR0hpamtsTU5PUHFyc3RVVldY");

  site.clearRequests();
  EXPECT_EQ(removeNameJob(inputs()), "Removed alice@shop.test.");
  seen = site.requests();
  // Three again, not two: the removal tries both forms itself, since the form found by the publish
  // is not carried over to the next job.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].method, "DELETE");
  EXPECT_EQ(seen[2].target, plainName);
}

// Payers ask the root of the host for the well-known document, which a WordPress in a folder
// never sees: the job says so instead of publishing. The status reply's home address decides;
// the typed address only where the reply names none.
TEST_F(SiteJobsNetTest, PublishRefusesAWordPressInAFolder) {
  // Names the folder, "/blog". The cases with a line break or a folder of 100 letters expect a
  // text that says only "a folder", so that odd text from the site's reply does not end up in the
  // message; the line break case would otherwise add a false "Kivo kept" line.
  const std::string inFolder =
      "WordPress is in /blog on shop.test, but payers look for the name at the root of "
      "shop.test, so it would not be found.";
  struct Case {
    const char* what;
    std::string typed;
    std::string statusPath;
    Json status;
    std::string text;
  };
  const Json plugin = {{"ok", true}, {"login", "names"}};
  // Works on a copy, so plugin itself stays without a home address for the case that needs a reply
  // with none.
  auto withHome = [&](const std::string& home) {
    Json status = plugin;
    status["home"] = home;
    return status;
  };
  const std::vector<Case> cases = {
      {"typed folder, reply names no home", "shop.test/blog", "/blog" + std::string(StatusRoute),
       plugin, inFolder},
      {"typed folder, home in it", "https://shop.test/blog/", "/blog" + std::string(StatusRoute),
       withHome("https://shop.test/blog/"), inFolder},
      {"typed root that reaches a WordPress in a folder", "shop.test", StatusRoute,
       withHome("https://shop.test/blog"), inFolder},
      {"a home with a line break in its folder", "shop.test", StatusRoute,
       withHome("https://shop.test/blog\nKivo kept alice@shop.test."),
       "WordPress is in a folder on shop.test, but payers look for the name at the root of "
       "shop.test, so it would not be found."},
      {"a home with a long folder", "shop.test", StatusRoute,
       withHome("https://shop.test/" + std::string(100, 'b')),
       "WordPress is in a folder on shop.test, but payers look for the name at the root of "
       "shop.test, so it would not be found."},
      {"typed folder that reaches a WordPress at the root", "shop.test/blog",
       "/blog" + std::string(StatusRoute), withHome("https://shop.test"),
       "Kivo kept alice@shop.test."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last 7 characters are "/status", so "/blog/wp-json/quillmere/v1/status" gives
    // "/blog/wp-json/quillmere/v1/name". The POST route is there for the refused cases too, so a
    // job that wrongly published would succeed and be seen.
    std::vector<ScriptedRoute> routes = {
        {.path = c.statusPath, .replies = {jsonReply(200, c.status)}},
        {.method = "POST",
         .path = c.statusPath.substr(0, c.statusPath.size() - 7) + "/name",
         .replies = {nameTaken({"alice"})}},
    };
    // The paymail routes are scripted for the host itself, whatever folder the case types; the
    // case that publishes from a typed folder needs them.
    for (ScriptedRoute& route : paymailRoutes("shop.test", test::IdentityA, test::PaymentAddressA0))
      routes.push_back(route);
    test::ScriptedServer site;
    ASSERT_TRUE(site.start({.names = {"shop.test"}}, routes)) << site.error();
    JobInputs in = inputs();
    in.site = c.typed;
    EXPECT_EQ(publishNameJob(in), c.text);
    bool posted = false;
    for (const test::RecordedRequest& r : site.requests()) posted = posted || r.method == "POST";
    // The expected text also tells whether a POST may be seen: both refusal texts contain "but
    // payers look", so only the case without it must have sent the name.
    EXPECT_EQ(posted, c.text.find("but payers look") == std::string::npos);
    // The cases share one wallet, so a name kept by one must not be left for the next.
    removePayname("alice@shop.test");
  }
}

}  // namespace
}  // namespace quillmere
