// The paymail client against the test network's DNS and scripted HTTPS servers: SRV answers
// and the host they choose, discovery with its fallback to the domain, and the verification of
// a published name with a real wallet made by the Kivo stand-in, through each of its outcomes.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/base58.h"
#include "core/hex.h"
#include "paymail/capability_url.h"
#include "paymail/paymail_discovery.h"
#include "paymail/paymail_host.h"
#include "paymail/payname_record.h"
#include "paymail/published_name.h"
#include "platform/platform.h"
#include "quillmere/build_config.h"
#include "scripted_server.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"
#include "wallet/wallet_state.h"

namespace quillmere {
namespace {

using test::jsonReply;
using test::ScriptedReply;
using test::ScriptedRoute;
using test::ScriptedServer;
using test::srvRecord;

// Wallet A is the one connectedWallet puts in the vault, so replies built from A's key and address
// should pass. B's key and address are valid in form but belong to another wallet, so serving them
// must fail.
constexpr const char* MnemonicA = test::MnemonicA;
const std::string IdentityA = test::IdentityA;
const std::string PaymentA = test::PaymentAddressA0;
const std::string IdentityB = test::IdentityB;
const std::string PaymentB = test::PaymentAddressB0;

const std::string SrvName = "_bsvalias._tcp.shop.test";

// Sends the body exactly as given, so a case can serve HTML, an empty body or hand-written JSON.
ScriptedReply textReply(int status, const std::string& body, const std::string& type) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = body;
  reply.headers = {{"Content-Type", type}};
  return reply;
}

// Changes ASCII letters only. Hex keeps its meaning in upper case and a domain name does too, but
// a Base58 address does not, and the cases below rest on that difference.
std::string toUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Builds the standard pay-to-public-key-hash script in hex: three opcode and length bytes, the 20
// bytes of the hash and two closing opcodes, 25 bytes or 50 digits in all. An address that does
// not decode fails the test through EXPECT_TRUE, but a script is still returned.
std::string p2pkhScript(const std::string& address) {
  Hash160 hash{};
  EXPECT_TRUE(decodeP2pkhAddress(address, hash));
  return "76a914" + hexEncode(hash) + "88ac";
}

// The capabilities go in as they are, whatever their JSON type, so a case can also pass a list or
// an empty object.
Json wellKnown(const Json& capabilities) {
  return {{"bsvalias", "1.0"}, {"capabilities", capabilities}};
}

ScriptedRoute wellKnownRoute(ScriptedReply reply) {
  return {.method = "GET", .path = "/.well-known/bsvalias", .replies = {std::move(reply)}};
}

// A server that answers everything and must never be asked.
bool startCatchAll(ScriptedServer& server, const std::string& name) {
  // The server really listens, so a stray request is logged and shows up when a test checks that
  // requests() is empty. With nothing listening, the same mistake would only look like a failed
  // connection.
  return server.start({.names = {name}}, {{.method = "*", .path = "/", .prefix = true}});
}

// Forgets the loaded wallet before and after each test, because wallet state is held by the
// process and would otherwise carry over from one test to the next.
class PaymailNetTest : public test::NetTest {
 protected:
  // A skip in the base SetUp returns only from that method, so it has to be checked for here
  // before going on.
  void SetUp() override {
    NetTest::SetUp();
    if (IsSkipped()) return;
    reset();
  }
  // Undoes SetUp in reverse: the wallet is forgotten first, while what the base class set up is
  // still in place.
  void TearDown() override {
    reset();
    NetTest::TearDown();
  }
  static void reset() { test::forgetWallet(); }
  // The vault's only wallet, bound at start-up as it would be.
  static void connectedWallet() {
    // The fixed mnemonic makes the wallet's key and address predictable, which is why they can be
    // compared with constants at the end. The child must have exited with status 0 before the
    // binding is initialised, so that the wallet is already there to be bound.
    test::ChildProcess sim = test::startProcess(
        {QUILLMERE_KIVO_SIM, "create", "--mnemonic", MnemonicA, "--id", "A"}, true);
    std::string id;
    test::readLine(sim, id);  // it names the wallet it made
    ASSERT_EQ(test::waitProcess(sim), 0);
    initAppBinding("/opt/quillmere", "Quillmere");
    const WalletRead wallet = loadBoundWallet();
    // These checks separate a wallet that failed to load from a fault in the paymail code. A fatal
    // failure here leaves only this function, so a caller has to check for it, as
    // VerifyNetTest::SetUp does.
    ASSERT_EQ(wallet.status, WalletLoad::Connected);
    ASSERT_EQ(wallet.view.identity_pubkey, IdentityA);
    ASSERT_EQ(wallet.view.payment_address, PaymentA);
  }
};

// ---- SRV ---------------------------------------------------------------------------------

TEST_F(PaymailNetTest, QuerySrvGivesTheAnswerSectionInOrder) {
  // The records are deliberately out of priority order and include one on port 8443 and one with
  // the root target, so both the order of the answers and the choice of host are put to the test.
  std::vector<test::DnsRecord> records = {
      srvRecord(SrvName, 10, 1, 443, "a.b.c."), srvRecord(SrvName, 5, 2, 8443, "d.e.f."),
      srvRecord(SrvName, 10, 3, 443, "g.h.i."), srvRecord(SrvName, 0, 0, 443, ".")};
  ASSERT_TRUE(test::setDnsRecords(records));
  std::vector<platform::SrvAnswer> answers;
  ASSERT_TRUE(platform::querySrv(SrvName, answers));
  ASSERT_EQ(answers.size(), 4u);
  // The same four records as querySrv should return them: in the order given, with the trailing
  // dot removed, so that the root target "." becomes an empty string.
  const struct {
    int priority, weight, port;
    const char* target;
  } want[] = {{10, 1, 443, "a.b.c"}, {5, 2, 8443, "d.e.f"}, {10, 3, 443, "g.h.i"}, {0, 0, 443, ""}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(answers[i].priority, want[i].priority) << i;
    EXPECT_EQ(answers[i].weight, want[i].weight) << i;
    EXPECT_EQ(answers[i].port, want[i].port) << i;
    EXPECT_EQ(answers[i].target, want[i].target) << i;
  }
  // Priority 0 has no target and priority 5 is on port 8443, so neither is chosen although their
  // numbers are lower. That leaves the two records of priority 10 on port 443, and g.h.i with
  // weight 3 is expected over a.b.c with weight 1.
  EXPECT_EQ(lookupPaymailHost("shop.test"), "g.h.i");

  // Too many for a UDP answer: they come over TCP, whole and in order.
  records.clear();
  // Priorities run down from 60 for t0 to 1 for t59, so the best record is the last one. An answer
  // cut short would lose it and the lookup would name another host.
  for (int i = 0; i < 60; ++i)
    records.push_back(srvRecord(SrvName, 60 - i, 0, 443, "t" + std::to_string(i) + ".srv1.test."));
  ASSERT_TRUE(test::setDnsRecords(records));
  ASSERT_TRUE(platform::querySrv(SrvName, answers));
  // The vector still held the four earlier answers, so exactly 60 also shows that querySrv
  // replaces the contents rather than appending to them.
  ASSERT_EQ(answers.size(), 60u);
  EXPECT_EQ(answers[59].target, "t59.srv1.test");
  EXPECT_EQ(lookupPaymailHost("shop.test"), "t59.srv1.test");
}

TEST_F(PaymailNetTest, QuerySrvFailsWithoutSrvRecords) {
  // The name exists but holds only a TXT record, which is a different DNS result from the name
  // that does not exist, queried further down. Both must count as failure.
  ASSERT_TRUE(test::setDnsRecords({{"_bsvalias._tcp.pay.test", "TXT", "\"not srv\""}}));
  // The stale entry shows that a failed query empties the vector, so a caller cannot mistake old
  // answers for new ones.
  std::vector<platform::SrvAnswer> answers = {{1, 1, 1, "stale"}};
  EXPECT_FALSE(platform::querySrv("_bsvalias._tcp.pay.test", answers));  // no data
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(platform::querySrv(SrvName, answers));  // NXDOMAIN
  // An empty string is how the lookup says that no host was found. Discovery then asks the domain
  // itself, as the cases of the next test show.
  EXPECT_EQ(lookupPaymailHost("shop.test"), "");
}

// ---- Discovery ---------------------------------------------------------------------------

TEST_F(PaymailNetTest, DiscoveryReadsTheSrvHostAndFallsBackToTheDomainOnce) {
  // Discovery is expected to hand the capabilities back unchanged, with the placeholders in the
  // URL not yet filled in.
  const Json capabilities = {{"pki", "https://shop.test/id/{alias}@{domain.tld}"}};
  const ScriptedReply good = jsonReply(200, wellKnown(capabilities));
  const ScriptedReply missing = textReply(404, "<html>no</html>", "text/html");
  // One server is the domain and the other the SRV target. They start without routes because each
  // case sets its own, and their request logs tell which host was asked and how often.
  ScriptedServer shop;
  ScriptedServer srv;
  ASSERT_TRUE(shop.start({.names = {"shop.test"}}, {})) << shop.error();
  ASSERT_TRUE(srv.start({.names = {"srv1.test"}}, {})) << srv.error();

  // Each case gives the DNS records, what each of the two hosts would reply, the host expected to
  // win and the requests each should see. Where a host would reply well but its count is 0, the
  // count proves that it was not asked.
  const struct {
    const char* name;
    std::vector<test::DnsRecord> records;
    ScriptedReply shopReply;
    ScriptedReply srvReply;
    const char* host;  // empty: discovery fails
    std::size_t shopRequests;
    std::size_t srvRequests;
  } cases[] = {
      {"from the SRV target",
       {srvRecord(SrvName, 10, 0, 443, "srv1.test.")},
       good,
       good,
       "srv1.test",
       0,
       1},
      {"no SRV record: the domain", {}, good, good, "shop.test", 1, 0},
      {"only an unusable SRV record: the domain",
       {srvRecord(SrvName, 10, 0, 8443, "srv1.test.")},
       good,
       good,
       "shop.test",
       1,
       0},
      {"the SRV target fails: the domain",
       {srvRecord(SrvName, 10, 0, 443, "srv1.test.")},
       good,
       missing,
       "shop.test",
       1,
       1},
      {"nothing listens on the SRV target: the domain",
       {srvRecord(SrvName, 10, 0, 443, "srv2.test.")},
       good,
       good,
       "shop.test",
       1,
       0},
      {"both fail", {srvRecord(SrvName, 10, 0, 443, "srv1.test.")}, missing, missing, "", 1, 1},
      {"the SRV target is the domain: no second fetch",
       {srvRecord(SrvName, 10, 0, 443, "shop.test.")},
       missing,
       good,
       "",
       1,
       0},
  };
  // Records, routes and logs are all renewed for each case, so the counts belong to that case
  // alone.
  for (const auto& c : cases) {
    ASSERT_TRUE(test::setDnsRecords(c.records));
    ASSERT_TRUE(shop.setRoutes({wellKnownRoute(c.shopReply)}));
    ASSERT_TRUE(srv.setRoutes({wellKnownRoute(c.srvReply)}));
    shop.clearRequests();
    srv.clearRequests();
    // The placeholder host shows that a failed discovery leaves the caller's service as it was.
    PaymailService service{"stale", Json::object()};
    const bool found = discoverPaymailService("shop.test", service);
    EXPECT_EQ(found, c.host[0] != '\0') << c.name;
    if (found) {
      EXPECT_EQ(service.serviceHost, c.host) << c.name;
      EXPECT_EQ(service.capabilities, capabilities) << c.name;
    } else {
      EXPECT_EQ(service.serviceHost, "stale") << c.name;
    }
    // The counts hold the fallback to a single try. When srv1.test replies 404, each host sees one
    // request; when the SRV target is shop.test itself, its 404 is final and shop sees one
    // request, not two.
    EXPECT_EQ(shop.requests().size(), c.shopRequests) << c.name;
    EXPECT_EQ(srv.requests().size(), c.srvRequests) << c.name;
  }
}

// Each bad reply comes from the same server and path as the good one at the end. That last success
// shows that the failures are due to the replies and not to the setup.
TEST_F(PaymailNetTest, DiscoveryNeedsAServedDocumentWithCapabilities) {
  const Json capabilities = {{"pki", "https://shop.test/id/{alias}"}};
  ScriptedServer shop;
  ASSERT_TRUE(shop.start({.names = {"shop.test"}}, {})) << shop.error();
  const struct {
    const char* name;
    ScriptedReply reply;
  } cases[] = {
      {"empty capabilities", jsonReply(200, wellKnown(Json::object()))},
      {"capabilities that are a list", jsonReply(200, wellKnown(Json::array({"pki"})))},
      {"no capabilities", jsonReply(200, {{"bsvalias", "1.0"}})},
      {"a JSON array", jsonReply(200, Json::array({wellKnown(capabilities)}))},
      {"a JSON string", jsonReply(200, "capabilities")},
      {"not JSON", textReply(200, "<html>hello</html>", "text/html")},
      {"an empty body", textReply(200, "", "application/json")},
      // A document on an error page is not the domain's document.
      {"a good document with status 404", jsonReply(404, wellKnown(capabilities))},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(shop.setRoutes({wellKnownRoute(c.reply)}));
    PaymailService service;
    EXPECT_FALSE(discoverPaymailService("shop.test", service)) << c.name;
  }
  ASSERT_TRUE(shop.setRoutes({wellKnownRoute(jsonReply(200, wellKnown(capabilities)))}));
  PaymailService service;
  EXPECT_TRUE(discoverPaymailService("shop.test", service));
}

// ---- Verification ------------------------------------------------------------------------

// What a site serves for bob@shop.test, as the plugin would by default.
struct SiteScript {
  // The defaults describe a site that passes verification; a case changes one or more members and
  // then verify calls routes(). The third entry keeps the document from being empty when a case
  // removes the other two.
  Json capabilities = {{"pki", "https://shop.test/id/{alias}@{domain.tld}"},
                       {"paymentDestination", "https://shop.test/address/{alias}@{domain.tld}"},
                       {"6745385c3fc0", "https://shop.test/hex/{alias}"}};
  // Left with an empty body and status 200, this means that the document is built from
  // capabilities. A case that sets a body or another status replaces the whole document.
  ScriptedReply wellKnownReply = {};
  ScriptedReply key =
      jsonReply(200, {{"bsvalias", "1.0"}, {"handle", "bob@shop.test"}, {"pubkey", IdentityA}});
  // The script and the address name the same wallet. Both are given because a reply in which they
  // disagree is refused.
  ScriptedReply destination =
      jsonReply(200, {{"output", p2pkhScript(PaymentA)}, {"address", PaymentA}});
  // Asked only where the capabilities name it.
  ScriptedReply p2p =
      jsonReply(200, {{"outputs", {{{"script", p2pkhScript(PaymentA)}, {"satoshis", 1000}}}},
                      {"reference", "ref-1"}});

  std::vector<ScriptedRoute> routes() const {
    // The document is built when routes() runs, not when the struct is made, so changes a case
    // makes to capabilities still reach the served JSON.
    ScriptedReply document = wellKnownReply;
    if (document.body.empty() && document.status == 200)
      document = jsonReply(200, wellKnown(capabilities));
    // The paths are the URL templates with bob and shop.test filled in, in lower case. The /p2p/
    // route is there for all cases, so an unwanted request to it would be answered and counted.
    return {wellKnownRoute(document),
            {.method = "GET", .path = "/id/bob@shop.test", .replies = {key}},
            {.method = "POST", .path = "/address/bob@shop.test", .replies = {destination}},
            {.method = "POST", .path = "/p2p/bob@shop.test", .replies = {p2p}}};
  }
};

class VerifyNetTest : public PaymailNetTest {
 protected:
  void SetUp() override {
    PaymailNetTest::SetUp();
    if (IsSkipped()) return;
    // The assertions inside connectedWallet return only from that function. This wrapper stops
    // SetUp too, so the servers are not started without a wallet.
    ASSERT_NO_FATAL_FAILURE(connectedWallet());
    ASSERT_TRUE(shop.start({.names = {"shop.test"}}, SiteScript{}.routes())) << shop.error();
    ASSERT_TRUE(startCatchAll(other, "other.test")) << other.error();
  }
  // The message of one verification of name against the scripted site.
  std::string verify(const SiteScript& site, const std::string& name = "bob@shop.test") {
    EXPECT_TRUE(shop.setRoutes(site.routes()));
    // The log is cleared on each call, so shop.requests() afterwards covers the last verification
    // only. The log of other.test is not cleared and covers the whole test.
    shop.clearRequests();
    std::string message = "stale";
    // The wallet is loaded again for each call, so a test can change or forget it in between. The
    // message starts as "stale" because success must empty it: the result is true exactly when the
    // message is empty.
    const bool ok = verifyPublishedName(name, loadBoundWallet().view, message);
    EXPECT_EQ(ok, message.empty()) << message;
    return message;
  }
  std::string recordPath() const { return root() + "/payname/payname.json"; }

  ScriptedServer shop;
  ScriptedServer other;
};

TEST_F(VerifyNetTest, ANameServingThisWalletIsVerifiedAndRecordedInLowerCase) {
  // The space, the tab and the capitals must be gone before the first request, since the paths
  // seen by the server are in lower case and the record is too.
  EXPECT_EQ(verify({}, " Bob@Shop.Test\t"), "");
  const auto seen = shop.requests();
  // A site without the /p2p/ capability sees three requests in a fixed order: the well-known
  // document, the key and the payment destination. The request counts in the later tests build on
  // this sequence.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/.well-known/bsvalias");
  EXPECT_EQ(seen[1].target, "/id/bob@shop.test");
  EXPECT_EQ(seen[2].method, "POST");
  const Json request = parseJson(seen[2].body);
  ASSERT_TRUE(request.is_object()) << seen[2].body;
  EXPECT_EQ(request["amount"], 1);
  EXPECT_EQ(request["senderHandle"], "payname");
  // Only the type of this field is checked, while the amount and the sender must match exactly.
  EXPECT_TRUE(request["dt"].is_number_integer());
  EXPECT_EQ(seen[2].header("content-type"), "application/json");

  EXPECT_EQ(
      loadPaynames(),
      Json::array({{{"address", PaymentA}, {"paymail", "bob@shop.test"}, {"pubkey", IdentityA}}}));
  EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), "bob@shop.test");

  // Verifying again updates the entry rather than adding one.
  EXPECT_EQ(verify({}, "BOB@shop.test"), "");
  EXPECT_EQ(loadPaynames().size(), 1u);
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(VerifyNetTest, TheRepliesAWalletWouldAcceptAreAccepted) {
  // Hex digits mean the same in either case, so a key in capitals is still this wallet's key.
  SiteScript upperKey;
  upperKey.key = jsonReply(200, {{"pubkey", toUpper(IdentityA)}});
  // The destination may come as a list with one output instead of a single "output" field, and
  // neither this form nor the next needs an "address" field beside the script.
  SiteScript outputs;
  outputs.destination = jsonReply(
      200,
      {{"outputs", {{{"satoshis", 1}, {"script", p2pkhScript(PaymentA)}}}}, {"reference", "x"}});
  SiteScript script;
  script.destination = jsonReply(200, {{"output", p2pkhScript(PaymentA)}});
  // The key URL points to srv1.test, which is neither the paymail's domain nor acceptable in
  // general: the failing cases refuse a key URL on other.test. It is allowed here because
  // srv1.test is the host that discovery chose.
  SiteScript onSrvHost;
  onSrvHost.capabilities["pki"] = "https://srv1.test/id/{alias}@{domain.tld}";
  ScriptedServer srv;
  ASSERT_TRUE(
      srv.start({.names = {"srv1.test"}},
                {wellKnownRoute(jsonReply(200, wellKnown(onSrvHost.capabilities))),
                 {.method = "GET", .path = "/id/bob@shop.test", .replies = {upperKey.key}}}))
      << srv.error();

  EXPECT_EQ(verify(upperKey), "");
  EXPECT_EQ(verify(outputs), "");
  EXPECT_EQ(verify(script), "");
  // The SRV host serves the document and the key; the destination stays on the domain.
  ASSERT_TRUE(test::setDnsRecords({srvRecord(SrvName, 10, 0, 443, "srv1.test.")}));
  EXPECT_EQ(verify({}), "");
  // Two requests for the document and the key, then one POST to shop.test, show that the two hosts
  // share a single verification.
  EXPECT_EQ(srv.requests().size(), 2u);
  ASSERT_EQ(shop.requests().size(), 1u);
  EXPECT_EQ(shop.requests()[0].method, "POST");
}

TEST_F(VerifyNetTest, EachFailingStepHasItsOwnMessage) {
  const std::string noService = "The site did not answer the paymail address.";
  const std::string noKey = "The site did not publish the key.";
  const std::string otherKey = "That site is not publishing this Kivo.";
  const std::string noDestination = "The site did not publish a payment address.";
  const std::string otherAddress = "That site is paying a different address.";
  const struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. They can use
    // the constants above only because those are at namespace scope.
    void (*script)(SiteScript&);
    std::string message;
    std::size_t requests;  // reaching the site
  } cases[] = {
      {"no well-known document",
       [](SiteScript& s) { s.wellKnownReply = textReply(404, "<html></html>", "text/html"); },
       noService, 1},
      {"empty capabilities", [](SiteScript& s) { s.capabilities = Json::object(); }, noService, 1},
      // The document and its capabilities are the first two of the 64 levels a document may
      // have.
      {"a well-known document nested one level past the limit",
       [](SiteScript& s) { s.capabilities["x"] = Json::parse(test::nestedArrays(63)); }, noService,
       1},
      {"a well-known document nested far deeper",
       [](SiteScript& s) {
         // The body is joined as text, so no Json value of that depth is built here. The key URL
         // in it is valid, which leaves the nesting as the reason for the failure.
         s.wellKnownReply = textReply(
             200,
             R"({"capabilities":{"pki":"https://shop.test/id/{alias}@{domain.tld}","x":)" +
                 test::nestedArrays(test::HostileNesting) + "}}",
             "application/json");
       },
       noService, 1},
      {"only hexadecimal capabilities",
       [](SiteScript& s) {
         // One capability remains, so discovery still succeeds and the failure moves on to the key
         // step, after a single request.
         s.capabilities.erase("pki");
         s.capabilities.erase("paymentDestination");
       },
       noKey, 1},
      {"a key URL on another host",
       [](SiteScript& s) { s.capabilities["pki"] = "https://other.test/id/{alias}@{domain.tld}"; },
       noKey, 1},
      {"a key URL that is no string", [](SiteScript& s) { s.capabilities["pki"] = 7; }, noKey, 1},
      {"no key document",
       [](SiteScript& s) {
         // The body holds the right key, so the status alone must decide.
         s.key = jsonReply(404, {{"pubkey", IdentityA}});
       },
       noKey, 2},
      {"another key",
       [](SiteScript& s) {
         s.key = jsonReply(200, {{"pubkey", IdentityB}});
       },
       otherKey, 2},
      {"an HTML page with status 200",
       [](SiteScript& s) { s.key = textReply(200, "<html>Welcome</html>", "text/html"); }, otherKey,
       2},
      {"a key that is no string",
       [](SiteScript& s) {
         s.key = jsonReply(200, {{"pubkey", 2}});
       },
       otherKey, 2},
      {"a short key",
       [](SiteScript& s) {
         // The first 64 digits are right, but a compressed public key has 66 in hex. A matching
         // beginning must not be enough.
         s.key = jsonReply(200, {{"pubkey", IdentityA.substr(0, 64)}});
       },
       otherKey, 2},
      {"no destination capability",
       [](SiteScript& s) { s.capabilities.erase("paymentDestination"); }, noDestination, 2},
      {"a destination URL on another host",
       [](SiteScript& s) {
         s.capabilities["paymentDestination"] = "https://other.test/address/{alias}";
       },
       noDestination, 2},
      {"a destination over plain HTTP",
       [](SiteScript& s) {
         // The host is right and only the scheme is wrong. The count of 2 shows that the URL is
         // refused before anything is sent.
         s.capabilities["paymentDestination"] = "http://shop.test/address/{alias}@{domain.tld}";
       },
       noDestination, 2},
      {"destination 404",
       [](SiteScript& s) {
         s.destination = jsonReply(404, {{"address", PaymentA}});
       },
       noDestination, 3},
      {"destination 429, not tried again",
       [](SiteScript& s) {
         // The count of 3 includes one POST to the destination; a second try would make it 4.
         s.destination = jsonReply(429, {{"address", PaymentA}});
       },
       noDestination, 3},
      {"another address",
       [](SiteScript& s) {
         s.destination = jsonReply(200, {{"output", p2pkhScript(PaymentB)}});
       },
       otherAddress, 3},
      {"this address without a script",
       [](SiteScript& s) {
         // The address alone is not accepted, even when it is the right one: the script is what
         // says where a payment goes.
         s.destination = jsonReply(200, {{"address", PaymentA}});
       },
       otherAddress, 3},
      {"a script of another address beside this address",
       [](SiteScript& s) {
         // When both fields are present they must both match this wallet. This case and the next
         // each make one of them wrong.
         s.destination = jsonReply(200, {{"output", p2pkhScript(PaymentB)}, {"address", PaymentA}});
       },
       otherAddress, 3},
      {"this script beside another address",
       [](SiteScript& s) {
         s.destination = jsonReply(200, {{"output", p2pkhScript(PaymentA)}, {"address", PaymentB}});
       },
       otherAddress, 3},
      {"the address in another letter case",
       [](SiteScript& s) {
         s.destination = jsonReply(200, {{"address", toUpper(PaymentA)}});
       },
       otherAddress, 3},
      {"two outputs",
       [](SiteScript& s) {
         // Both outputs pay this wallet, yet the basic destination must have exactly one. The
         // /p2p/ reply is different and may be split, as the next test shows.
         s.destination = jsonReply(200, {{"outputs",
                                          {{{"satoshis", 1}, {"script", p2pkhScript(PaymentA)}},
                                           {{"satoshis", 1}, {"script", p2pkhScript(PaymentA)}}}}});
       },
       otherAddress, 3},
      {"a reply that is no JSON",
       [](SiteScript& s) { s.destination = textReply(200, "ok", "text/plain"); }, otherAddress, 3},
      {"a key document nested past any real one",
       [](SiteScript& s) {
         // The right key comes before the nested part, so code that picked it out without parsing
         // the whole document would wrongly pass.
         s.key = textReply(200,
                           R"({"pubkey":")" + std::string(IdentityA) + R"(","x":)" +
                               test::nestedArrays(test::HostileNesting) + "}",
                           "application/json");
       },
       otherKey, 2},
      {"a destination reply nested past any real one",
       [](SiteScript& s) {
         s.destination = textReply(200,
                                   R"({"address":")" + std::string(PaymentA) + R"(","x":)" +
                                       test::nestedArrays(test::HostileNesting) + "}",
                                   "application/json");
       },
       otherAddress, 3},
  };
  for (const Case& c : cases) {
    SiteScript site;
    c.script(site);
    EXPECT_EQ(verify(site), c.message) << c.name;
    EXPECT_EQ(shop.requests().size(), c.requests) << c.name;
  }
  EXPECT_TRUE(other.requests().empty());
  // One check after the loop is enough, because a record written by any failing case would still
  // be there.
  EXPECT_FALSE(test::exists(recordPath()));
}

// When the capability is offered, it is asked after the key and the basic destination have passed,
// and all its outputs must pay this wallet and add up to exactly 1000 satoshis.
TEST_F(VerifyNetTest, OfferedP2pDestinationsMustPayThisWalletAlone) {
  const std::string p2pUrl = "https://shop.test/p2p/{alias}@{domain.tld}";
  const std::string noDestination = "The site did not publish a payment address.";
  const std::string otherAddress = "That site is paying a different address.";
  const auto outputs = [](const Json& list) {
    return jsonReply(200, {{"outputs", list}, {"reference", "ref-1"}});
  };
  // The amount is a 64-bit integer so that a case can try to overflow the sum. Two times INT64_MAX
  // plus 1002 is 2^64 + 1000, which wraps round to exactly the 1000 expected, so an unchecked sum
  // would pass.
  const auto pays = [](const std::string& address, std::int64_t satoshis) {
    return Json{{"script", p2pkhScript(address)}, {"satoshis", satoshis}};
  };
  Json manyOutputs = Json::array();
  // All of them pay this wallet, but 5000 outputs of 1 satoshi make 5000 and not 1000.
  for (int i = 0; i < 5000; ++i) manyOutputs.push_back(pays(PaymentA, 1));
  // The case with a fraction adds 999 and 1.5: if 1.5 were cut down to 1, the sum would be 1000
  // and pass, so amounts that are not whole must be refused.
  const struct Case {
    const char* name;
    Json capability;  // null: not in the document
    ScriptedReply reply;
    std::string message;
    std::size_t requests;  // reaching the site
  } cases[] = {
      {"absent: not asked", nullptr, {}, "", 3},
      {"false: not asked", false, {}, "", 3},
      {"one output to this wallet", p2pUrl, SiteScript{}.p2p, "", 4},
      {"split over outputs to this wallet", p2pUrl,
       outputs({pays(PaymentA, 1), pays(PaymentA, 999)}), "", 4},
      {"another wallet's script", p2pUrl, outputs({pays(PaymentB, 1000)}), otherAddress, 4},
      {"half of it to another wallet", p2pUrl, outputs({pays(PaymentA, 500), pays(PaymentB, 500)}),
       otherAddress, 4},
      {"a sum one short", p2pUrl, outputs({pays(PaymentA, 999)}), otherAddress, 4},
      {"a sum that overflows", p2pUrl,
       outputs({pays(PaymentA, INT64_MAX), pays(PaymentA, INT64_MAX), pays(PaymentA, 1002)}),
       otherAddress, 4},
      {"a fraction of a satoshi", p2pUrl,
       outputs({pays(PaymentA, 999), {{"script", p2pkhScript(PaymentA)}, {"satoshis", 1.5}}}),
       otherAddress, 4},
      {"thousands of outputs", p2pUrl, outputs(manyOutputs), otherAddress, 4},
      {"not JSON", p2pUrl, textReply(200, "<html>ok</html>", "text/html"), otherAddress, 4},
      {"no outputs", p2pUrl, jsonReply(200, {{"reference", "ref-1"}}), otherAddress, 4},
      {"the basic shape", p2pUrl, jsonReply(200, {{"output", p2pkhScript(PaymentA)}}), otherAddress,
       4},
      {"HTTP 500", p2pUrl, jsonReply(500, {{"code", "oops"}}), noDestination, 4},
      {"a URL on another host",
       "https://other.test/p2p/{alias}@{domain.tld}",
       {},
       noDestination,
       3},
      {"a URL that is no string", 7, {}, noDestination, 3},
  };
  for (const Case& c : cases) {
    SiteScript site;
    // Null leaves the capability out, while false is written into the document and must count as
    // not offered. The number 7 is also written but counts as offered and unusable, so it fails.
    if (!c.capability.is_null()) site.capabilities["2a40af698840"] = c.capability;
    site.p2p = c.reply;
    EXPECT_EQ(verify(site), c.message) << c.name;
    const auto seen = shop.requests();
    EXPECT_EQ(seen.size(), c.requests) << c.name;
    // The cases that are not asked or whose URL is refused stop at three requests, so the fourth
    // entry can be read only after this check.
    if (seen.size() == 4) {
      // After the key and the basic destination, the amount alone, posted as JSON.
      EXPECT_EQ(seen[3].target, "/p2p/bob@shop.test") << c.name;
      EXPECT_EQ(seen[3].body, R"({"satoshis":1000})") << c.name;
      EXPECT_EQ(seen[3].header("content-type"), "application/json") << c.name;
    }
    EXPECT_EQ(test::exists(recordPath()), c.message.empty()) << c.name;
    // A passing case leaves the file behind, and the next failing case would then find a record it
    // did not write. Where there is no file, the failed removal does no harm.
    std::remove(recordPath().c_str());
  }
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(VerifyNetTest, AFailedRecordIsReportedAfterTheSiteWasChecked) {
  // A folder now stands at the path where the temporary file would be written, so saving the
  // record fails while the rest of the verification works as usual.
  test::makeFolders(platform::temporaryPathFor(recordPath()));
  EXPECT_EQ(verify({}), "Could not keep the name on this PC.");
  // All three requests were made, so the record is written only after the site has passed.
  EXPECT_EQ(shop.requests().size(), 3u);
  EXPECT_FALSE(test::exists(recordPath()));
}

TEST_F(VerifyNetTest, TheChecksBeforeDiscoveryAskNothingOfTheNetwork) {
  // The DNS would send the lookup to a host that must not be asked either.
  ASSERT_TRUE(test::setDnsRecords({srvRecord(SrvName, 10, 0, 443, "other.test.")}));
  EXPECT_EQ(verify({}, "bob@@shop.test"), "That name is not a paymail.");
  // The domain in capitals must still be recognised as the house domain.
  EXPECT_EQ(verify({}, "bob@" + toUpper(std::string(HouseDomain))),
            "The house paymail stays on Kivo.");
  {
    // A wallet that lost its identity key while loaded.
    std::lock_guard lock(walletMutex());
    // The lock is released at the end of this block, before verify loads the wallet again.
    walletState().identity_pub_hex.clear();
  }
  EXPECT_EQ(verify({}), "This Kivo has no payment address yet.");
  reset();
  EXPECT_EQ(verify({}), "Connect a Kivo wallet first.");
  EXPECT_TRUE(shop.requests().empty());
  // The SRV record sends lookups to other.test and its log is not cleared between calls, so this
  // covers all four verifications above.
  EXPECT_TRUE(other.requests().empty());
}

}  // namespace
}  // namespace quillmere
