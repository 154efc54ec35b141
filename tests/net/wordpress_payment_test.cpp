// Payments on the real WordPress as today's wallets make them: the P2P destination, the
// delivery of the signed transaction (raw, Extended Format, BEEF, Atomic BEEF) and what the
// plugin hands to the test network's ARC broadcaster (tests/net/arc_server.py, whose records
// are read back), the key check and the profile, and the CORS headers browser wallets need.
// The transactions are made by tx_builder: well-formed, unsigned; neither the plugin nor the
// broadcaster runs scripts.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/ascii_text.h"
#include "core/digests.h"
#include "core/hex.h"
#include "test_wallets.h"
#include "tx_builder.h"
#include "wordpress_site.h"

namespace quillmere {
namespace {

using test::append;
using test::BeefEntry;
using test::RawReply;
using test::rawRequest;
using test::Tx;
using test::TxOutput;

constexpr const char* Key = test::IdentityA;
constexpr const char* Address = test::PaymentAddressA0;
constexpr const char* OtherKey = test::IdentityB;
constexpr const char* OtherAddress = test::PaymentAddressB0;
constexpr const char* Api = "/wp-json/quillmere/v1";
constexpr const char* JsonType = "Content-Type: application/json";
constexpr const char* Origin = "Origin: https://pay.test";
constexpr std::uint64_t Amount = 1000;

std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

Bytes hmacSha256(Bytes key, const Bytes& message) {
  key.resize(64, 0);
  Bytes inner(64), outer(64);
  for (std::size_t i = 0; i < 64; ++i) {
    inner[i] = key[i] ^ 0x36;
    outer[i] = key[i] ^ 0x5c;
  }
  append(inner, message);
  Sha256Digest digest{};
  sha256(inner, digest);
  outer.insert(outer.end(), digest.begin(), digest.end());
  sha256(outer, digest);
  return Bytes(digest.begin(), digest.end());
}

Bytes randomBytes(std::size_t count) {
  static std::random_device random;
  Bytes out(count);
  for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

class WordPressPaymentTest : public test::WordPressTest {
 protected:
  void SetUp() override {
    WordPressTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    arc_ = test::testnetFolder() + "/arc";
    std::remove((arc_ + "/force.json").c_str());
    const Json rows = {
        {"rows",
         {{{"alias", "alice"}, {"pubkey", Key}, {"address", Address}, {"house", ""}},
          {{"alias", "bob"}, {"pubkey", OtherKey}, {"address", OtherAddress}, {"house", ""}}}}};
    ASSERT_TRUE(test::wordpressControl(wp(), {"option-set", rows.dump()}));
    alice_ = test::p2pkhScript(Address);
    other_ = test::p2pkhScript(OtherAddress);
  }
  void TearDown() override {
    if (!arc_.empty()) std::remove((arc_ + "/force.json").c_str());
    if (iconSet_) test::wordpressControl(wp(), {"site-icon", "off"});
    WordPressTest::TearDown();
  }

  std::string api(const std::string& route) const { return url(std::string(Api) + route); }
  RawReply post(const std::string& route, const std::string& body,
                std::vector<std::string> headers = {}) const {
    headers.push_back(JsonType);
    return rawRequest("POST", api(route), headers, body);
  }

  // The reference of a fresh destination for satoshis.
  std::string reference(std::uint64_t satoshis = Amount, const std::string& alias = "alice") {
    const RawReply reply = post("/p2p-destination/" + alias, Json{{"satoshis", satoshis}}.dump());
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json().value("reference", std::string());
  }

  // A delivery as a payer sends it: "hex" to receive-tx, "beef" to receive-beef.
  RawReply deliver(const std::string& field, const std::string& hex, const Json& reference,
                   const std::string& alias = "alice", bool metadata = true) const {
    Json body = {{field, hex}};
    if (!reference.is_null()) body["reference"] = reference;
    if (metadata) body["metadata"] = {{"sender", "payer@pay.test"}, {"note", "thanks"}};
    return post((field == "beef" ? "/receive-beef/" : "/receive-tx/") + alias, body.dump());
  }

  // The broadcaster's record: where it ends now, and the transactions posted since.
  std::size_t mark() const { return test::fileSize(arc_ + "/requests.jsonl"); }
  int postsSince(std::size_t mark) const {
    std::istringstream lines(test::textFrom(arc_ + "/requests.jsonl", mark));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
      if (parseJson(line).value("method", std::string()) == "POST") ++count;
    return count;
  }
  // The accepted entries of txid: {"txid","hex","format"} each.
  std::vector<Json> accepted(const std::string& txid) const {
    std::istringstream lines(test::readText(arc_ + "/accepted.jsonl"));
    std::vector<Json> found;
    for (std::string line; std::getline(lines, line);) {
      Json entry = parseJson(line);
      if (entry.value("txid", std::string()) == txid) found.push_back(entry);
    }
    return found;
  }
  void force(const Json& table) const { test::writeText(arc_ + "/force.json", table.dump()); }

  // Puts tx on the broadcaster's network as a mined transaction (a BEEF with its merkle path),
  // as the parent of a payment is before the payer spends it.
  void onNetwork(const Tx& tx) const {
    const Bytes beef = test::beefV1({test::bumpFor(test::txidOf(tx))}, {{tx, 0}});
    const RawReply reply = rawRequest("POST", "https://arc.test/v1/tx",
                                      {"Content-Type: application/octet-stream"}, text(beef));
    ASSERT_EQ(reply.status, 200) << reply.body;
  }

  // A reference made as the site makes it, with the site's own secret (which exists once the
  // site has handed out a destination).
  std::string forgedReference(std::uint64_t satoshis, std::int64_t expiry,
                              const std::string& alias = "alice") {
    std::string secret;
    EXPECT_TRUE(test::wordpressControl(wp(), {"named-option", "quillmere_p2p_secret"}, &secret));
    const Bytes key = hexDecode(parseJson(secret).value("value", std::string()));
    EXPECT_EQ(key.size(), 32u) << secret;
    Bytes payload;
    for (int i = 7; i >= 0; --i) payload.push_back(static_cast<std::uint8_t>(satoshis >> (8 * i)));
    for (int i = 3; i >= 0; --i) payload.push_back(static_cast<std::uint8_t>(expiry >> (8 * i)));
    append(payload, randomBytes(12));
    Bytes message = {'q', 'u', 'i', 'l', 'l', 'm', 'e', 'r', 'e', '-', 'r', 'e',
                     'f', 'e', 'r', 'e', 'n', 'c', 'e', 0};
    message.insert(message.end(), alias.begin(), alias.end());
    message.push_back(0);
    append(message, payload);
    Bytes mac = hmacSha256(key, message);
    mac.resize(16);
    append(payload, mac);
    return hexEncode(payload);
  }

  // A payment of satoshis to alice with change elsewhere, and the mined parent it spends.
  struct Payment {
    Tx parent;
    Tx tx;
  };
  Payment payment(std::uint64_t satoshis = Amount) const {
    Payment p;
    p.parent = test::fundingTx(50000, other_);
    p.tx = test::spending(p.parent, 0, {{satoshis, alice_}, {40000, other_}});
    return p;
  }

  void setIcon(bool on) {
    ASSERT_TRUE(test::wordpressControl(wp(), {"site-icon", on ? "on" : "off"}));
    iconSet_ = on;
  }

  std::string arc_;
  Bytes alice_, other_;
  bool iconSet_ = false;
};

TEST_F(WordPressPaymentTest, DestinationPaysTheStoredScriptExactlyTheAmountAsked) {
  const Json bad = {{"code", "quillmere_amount"},
                    {"message", "Ask for a whole number of satoshis, at least 1."},
                    {"data", {{"status", 400}}}};
  struct Case {
    const char* what;
    std::string body;
    std::uint64_t satoshis;  // 0: refused
  };
  const std::vector<Case> cases = {
      {"one satoshi", R"({"satoshis":1})", 1},
      {"with what payers add", R"({"satoshis":1000,"senderHandle":"p@pay.test","purpose":"x"})",
       1000},
      {"every coin there is", R"({"satoshis":2100000000000000})", 2100000000000000},
      {"more than there is", R"({"satoshis":2100000000000001})", 0},
      {"zero", R"({"satoshis":0})", 0},
      {"negative", R"({"satoshis":-5})", 0},
      {"a fraction", R"({"satoshis":1.5})", 0},
      {"a whole number written as a float", R"({"satoshis":1000.0})", 0},
      {"exponent", R"({"satoshis":1e3})", 0},
      {"beyond 64 bits", R"({"satoshis":100000000000000000000000})", 0},
      {"text", R"({"satoshis":"1000"})", 0},
      {"true", R"({"satoshis":true})", 0},
      {"null", R"({"satoshis":null})", 0},
      {"a list", R"({"satoshis":[1000]})", 0},
      {"missing", R"({"amount":1000})", 0},
      {"a bare number", "1000", 0},
  };
  const std::string script = hexEncode(alice_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RawReply reply = post("/p2p-destination/alice", c.body);
    if (c.satoshis == 0) {
      EXPECT_EQ(reply.status, 400);
      EXPECT_EQ(reply.json(), bad) << reply.body;
      continue;
    }
    EXPECT_EQ(reply.status, 200) << reply.body;
    const Json answer = reply.json();
    EXPECT_EQ(answer["outputs"], Json::array({{{"script", script}, {"satoshis", c.satoshis}}}))
        << reply.body;
    EXPECT_TRUE(answer["reference"].is_string()) << reply.body;
  }
  // A body that is not JSON at all is WordPress's to refuse, before the plugin runs.
  const RawReply form = post("/p2p-destination/alice", "satoshis=1000");
  EXPECT_EQ(form.status, 400);
  EXPECT_EQ(form.json()["code"], "rest_invalid_json") << form.body;
  // Every destination gets its own reference; the name's letter case does not matter, and a
  // name that is not stored has none.
  EXPECT_NE(reference(), reference());
  const RawReply upper = post("/p2p-destination/ALICE", R"({"satoshis":5})");
  EXPECT_EQ(upper.status, 200) << upper.body;
  const RawReply other = post("/p2p-destination/bob", R"({"satoshis":5})");
  EXPECT_EQ(other.json()["outputs"][0]["script"], hexEncode(other_)) << other.body;
  const RawReply miss = post("/p2p-destination/carol", R"({"satoshis":5})");
  EXPECT_EQ(miss.status, 404);
  EXPECT_EQ(miss.json()["code"], "quillmere_miss") << miss.body;
  // Handing out destinations stores nothing but the site's one secret.
  EXPECT_EQ(test::storedOption(wp())["value"]["rows"].size(), 2u);
}

// What the payer paid is what reaches the network, in a form the broadcaster takes: the plain
// transaction when its parents are on the network, Extended Format from a BEEF whose parents
// are mined, the BEEF itself when a parent is not.
TEST_F(WordPressPaymentTest, GoodDeliveriesReachTheBroadcasterAndAnswerTheTxid) {
  struct Case {
    const char* what;
    const char* field;
    const char* format;  // as the broadcaster got it
  };
  const std::vector<Case> cases = {
      {"raw, parent on the network", "hex", "raw"},
      {"Extended Format", "hex", "ef"},
      {"BEEF V1, mined parent", "beef", "ef"},
      {"BEEF V2, unmined parent of a mined one", "beef", "beef"},
      {"Atomic BEEF", "beef", "ef"},
      {"BEEF under hex", "hex", "ef"},
      {"Atomic BEEF under hex, no metadata", "hex", "ef"},
      {"raw under beef", "beef", "raw"},
      // The payer says the site knows the parent; the broadcaster must find it.
      {"BEEF V2 naming its parent by txid alone", "beef", "raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    Payment p = payment();
    Tx paid = p.tx;
    const Bytes parentBump = test::bumpFor(test::txidOf(p.parent));
    Bytes sent;
    if (what.starts_with("raw")) {
      onNetwork(p.parent);
      sent = test::serialize(paid);
    } else if (what == "Extended Format") {
      sent = test::serializeExtended(paid, {p.parent.outputs[0]});
    } else if (what.starts_with("BEEF V2 naming")) {
      onNetwork(p.parent);
      BeefEntry parent{p.parent};
      parent.txidOnly = true;
      sent = test::beefV2({}, {parent, {paid, -1}});
    } else if (what.starts_with("BEEF V2")) {
      // The grandparent is mined; the parent, which spends it, is not.
      Tx grand = test::fundingTx(60000, other_);
      p.parent = test::spending(grand, 0, {{50000, other_}});
      paid = test::spending(p.parent, 0, {{Amount, alice_}, {40000, other_}});
      sent = test::beefV2({test::bumpFor(test::txidOf(grand))},
                          {{grand, 0}, {p.parent, -1}, {paid, -1}});
    } else if (what.starts_with("Atomic")) {
      sent = test::atomicBeef(test::txidOf(paid),
                              test::beefV2({parentBump}, {{p.parent, 0}, {paid, -1}}));
    } else {
      sent = test::beefV1({parentBump}, {{p.parent, 0}, {paid, -1}});
    }
    const std::size_t before = mark();
    const RawReply reply =
        deliver(c.field, hexEncode(sent), reference(), "alice", what.find("no metadata") == std::string::npos);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), Json({{"txid", test::txidOf(paid)},
                                  {"note", "Received: the network has the payment."}}))
        << reply.body;
    EXPECT_EQ(postsSince(before), 1);
    const std::vector<Json> got = accepted(test::txidOf(paid));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["hex"], test::hexOf(paid));
    EXPECT_EQ(got[0]["format"], c.format);
  }
}

// Payers may deliver twice, or broadcast first and deliver after: both are one payment, and
// the site asks the broadcaster at most once per transaction.
TEST_F(WordPressPaymentTest, RepeatedOrAlreadyBroadcastDeliveryIsTheSameSuccess) {
  const Payment first = payment();
  onNetwork(first.parent);
  const std::string hex = test::hexOf(first.tx);
  const std::string ref = reference();
  const std::size_t before = mark();
  const RawReply once = deliver("hex", hex, ref);
  ASSERT_EQ(once.status, 200) << once.body;
  const RawReply again = deliver("hex", hex, ref);
  const RawReply fresh = deliver("hex", hex, reference());
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json(), once.json());
  EXPECT_EQ(fresh.json(), once.json());
  EXPECT_EQ(postsSince(before), 1);
  EXPECT_EQ(accepted(test::txidOf(first.tx)).size(), 1u);

  // Broadcast by the payer itself, then delivered: the broadcaster already knows it.
  const Payment second = payment();
  onNetwork(second.parent);
  const RawReply broadcast =
      rawRequest("POST", "https://arc.test/v1/tx", {JsonType},
                 Json{{"rawTx", test::hexOf(second.tx)}}.dump());
  ASSERT_EQ(broadcast.status, 200) << broadcast.body;
  const RawReply after = deliver("beef", test::hexOf(second.tx), reference());
  EXPECT_EQ(after.status, 200) << after.body;
  EXPECT_EQ(after.json()["txid"], test::txidOf(second.tx)) << after.body;
  EXPECT_EQ(accepted(test::txidOf(second.tx)).size(), 1u);

  // A broadcaster that refuses it as a transaction the network already has.
  const Payment third = payment();
  onNetwork(third.parent);
  force({{test::txidOf(third.tx), {{"status", 409}, {"extraInfo", "txn-already-known"}}}});
  const RawReply known = deliver("hex", test::hexOf(third.tx), reference());
  EXPECT_EQ(known.status, 200) << known.body;
  EXPECT_EQ(known.json()["txid"], test::txidOf(third.tx)) << known.body;
}

// Each ends in the plugin's JSON error, never a txid, and nothing goes to the broadcaster.
TEST_F(WordPressPaymentTest, HostileDeliveriesGetAnErrorAndBroadcastNothing) {
  const Payment good = payment();
  onNetwork(good.parent);
  const std::string goodHex = test::hexOf(good.tx);
  const std::string ref = reference();
  const std::string bobRef = reference(Amount, "bob");
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  std::string tampered = ref;
  tampered[15] = tampered[15] == '1' ? '2' : '1';  // the amount, under the same MAC
  Tx nothingSpent;
  nothingSpent.outputs.push_back({Amount, alice_});
  const Payment under = payment(Amount - 1);
  Tx elsewhere = test::spending(good.parent, 0, {{Amount, other_}});
  Tx aliceOnly = test::spending(good.parent, 0, {{Amount, alice_}});
  Tx split = test::spending(good.parent, 0, {{Amount / 2, alice_}, {Amount / 2 - 1, alice_}});
  struct Case {
    const char* what;
    std::string field;
    Json hex;  // null: no member
    Json reference;
    std::string alias;
    int status;
    const char* code;
  };
  const std::string huge(600000, 'a');
  const std::vector<Case> cases = {
      {"one satoshi short", "hex", test::hexOf(under.tx), ref, "alice", 400, "quillmere_underpaid"},
      {"split one satoshi short", "hex", test::hexOf(split), ref, "alice", 400,
       "quillmere_underpaid"},
      {"pays another script", "hex", test::hexOf(elsewhere), ref, "alice", 400,
       "quillmere_underpaid"},
      {"pays alice on bob's name", "hex", test::hexOf(aliceOnly), bobRef, "bob", 400,
       "quillmere_underpaid"},
      {"bob's reference on alice's name", "hex", goodHex, bobRef, "alice", 400,
       "quillmere_reference"},
      {"unknown reference", "hex", goodHex, hexEncode(randomBytes(40)), "alice", 400,
       "quillmere_reference"},
      {"amount changed under the MAC", "hex", goodHex, tampered, "alice", 400,
       "quillmere_reference"},
      {"reference cut short", "hex", goodHex, ref.substr(0, 78), "alice", 400,
       "quillmere_reference"},
      {"reference not hex", "hex", goodHex, std::string(80, 'z'), "alice", 400,
       "quillmere_reference"},
      {"reference as a number", "hex", goodHex, 12345, "alice", 400, "quillmere_reference"},
      {"no reference", "hex", goodHex, nullptr, "alice", 400, "quillmere_reference"},
      {"expired reference", "hex", goodHex, forgedReference(Amount, now - 5), "alice", 400,
       "quillmere_expired"},
      {"no transaction", "hex", nullptr, ref, "alice", 400, "quillmere_no_tx"},
      {"transaction as a number", "hex", 5, ref, "alice", 400, "quillmere_no_tx"},
      {"empty transaction", "beef", "", ref, "alice", 400, "quillmere_no_tx"},
      {"malformed hex", "hex", "01000000zz", ref, "alice", 400, "quillmere_bad_tx"},
      {"odd hex", "hex", goodHex + "0", ref, "alice", 400, "quillmere_bad_tx"},
      {"malformed BEEF", "beef", "0100beef" + std::string(20, 'f'), ref, "alice", 400,
       "quillmere_bad_tx"},
      {"truncated", "hex", goodHex.substr(0, goodHex.size() - 2), ref, "alice", 400,
       "quillmere_bad_tx"},
      {"spends nothing", "hex", test::hexOf(nothingSpent), ref, "alice", 400,
       "quillmere_no_inputs"},
      {"body over the limit", "hex", huge, ref, "alice", 413, "quillmere_too_big"},
      {"name not stored", "hex", goodHex, ref, "carol", 404, "quillmere_miss"},
  };
  // A forged reference that expires in the future is taken: the forgery matches the site's.
  ASSERT_EQ(deliver("hex", test::hexOf(payment().tx), forgedReference(Amount, now + 60)).json()["code"],
            "quillmere_parents");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json body = {{"metadata", {{"note", "x"}}}};
    if (!c.hex.is_null()) body[c.field] = c.hex;
    if (!c.reference.is_null()) body["reference"] = c.reference;
    const std::size_t before = mark();
    const RawReply reply = post("/receive-tx/" + c.alias, body.dump());
    EXPECT_EQ(reply.status, c.status) << reply.body;
    const Json error = reply.json();
    EXPECT_EQ(error.value("code", std::string()), c.code) << reply.body;
    EXPECT_TRUE(error["message"].is_string()) << reply.body;
    EXPECT_FALSE(error.contains("txid")) << reply.body;
    EXPECT_EQ(postsSince(before), 0);
  }
  // Not JSON at all: WordPress refuses it before the plugin runs.
  const std::size_t before = mark();
  EXPECT_EQ(post("/receive-beef/alice", "hex=00").json()["code"], "rest_invalid_json");
  EXPECT_EQ(postsSince(before), 0);
  EXPECT_TRUE(accepted(test::txidOf(good.tx)).empty());
}

// The parser meets every cut of good bytes and each way the structure can lie; every one is
// the same JSON error (the fixture checks that PHP logged nothing).
TEST_F(WordPressPaymentTest, MalformedAndTruncatedTransactionsAreRefusedCleanly) {
  // Short unlocking scripts: a cut inside a long one tells nothing a cut inside a short one
  // does not, and every cut is a request.
  Payment p = payment();
  p.parent.inputs[0].unlocking = {0x51, 0x52};
  p.tx = test::spending(p.parent, 0, {{Amount, alice_}, {40000, other_}});
  p.tx.inputs[0].unlocking = {0x51, 0x52};
  const Bytes raw = test::serialize(p.tx);
  const Bytes parentBump = test::bumpFor(test::txidOf(p.parent));
  const Bytes beef = test::beefV2({parentBump}, {{p.parent, 0}, {p.tx, -1}});
  const Bytes atomic = test::atomicBeef(test::txidOf(p.tx), beef);

  // Pieces to build the lies from: a transaction whose inputs and outputs sections are hand-made.
  auto tx = [&](const Bytes& inputs, const Bytes& outputs) {
    Bytes out = {1, 0, 0, 0};
    append(out, inputs);
    append(out, outputs);
    append(out, {0, 0, 0, 0});
    return out;
  };
  Bytes oneInput = {1};
  append(oneInput, Bytes(36, 0x11));
  append(oneInput, {0, 0xff, 0xff, 0xff, 0xff});
  auto output = [&](std::uint64_t satoshis) {
    Bytes out = {1};
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(satoshis >> (8 * i)));
    append(out, test::varint(alice_.size()));
    append(out, alice_);
    return out;
  };
  auto withBeef = [&](std::uint8_t version, const Bytes& bumps, const Bytes& txs) {
    Bytes out = {version, 0, 0xbe, 0xef};
    append(out, bumps);
    append(out, txs);
    return out;
  };
  Bytes oneBump = {1};
  append(oneBump, parentBump);
  auto v1Entry = [&](const Tx& t, int bump) {
    Bytes out = test::serialize(t);
    out.push_back(bump >= 0 ? 1 : 0);
    if (bump >= 0) out.push_back(static_cast<std::uint8_t>(bump));
    return out;
  };
  Bytes parentThenChild = {2};
  append(parentThenChild, v1Entry(p.parent, 0));
  append(parentThenChild, v1Entry(p.tx, -1));
  Bytes childThenParent = {2};
  append(childThenParent, v1Entry(p.tx, -1));
  append(childThenParent, v1Entry(p.parent, 0));
  Bytes twice = {2};
  append(twice, v1Entry(p.parent, 0));
  append(twice, v1Entry(p.parent, 0));
  Bytes badBumpIndex = {1};
  append(badBumpIndex, v1Entry(p.tx, 1));
  Bytes tallBump = {1};
  append(tallBump, test::varint(800000));
  tallBump.push_back(65);
  Bytes badFlags = {1};
  append(badFlags, test::varint(800000));
  append(badFlags, {1, 1, 0, 3});
  append(badFlags, Bytes(32, 0x42));
  Bytes unknownKind = {1, 3};
  append(unknownKind, raw);
  Bytes extendedInside = {1};
  append(extendedInside, test::serializeExtended(p.tx, {p.parent.outputs[0]}));
  extendedInside.push_back(0);
  const Tx wrongIndex = test::spending(p.parent, 5, {{Amount, alice_}});
  Bytes beyondOutputs = {2};
  append(beyondOutputs, v1Entry(p.parent, 0));
  append(beyondOutputs, v1Entry(wrongIndex, -1));
  Bytes atomicOther = {1, 1, 1, 1};
  append(atomicOther, randomBytes(32));
  append(atomicOther, beef);
  Bytes trailing = raw;
  trailing.push_back(0);
  Bytes beefTrailing = beef;
  beefTrailing.push_back(0);
  Bytes nonCanonical = {0xfd, 1, 0};  // one input, its count written in three bytes
  append(nonCanonical, Bytes(oneInput.begin() + 1, oneInput.end()));
  Bytes countBeyond = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
  Bytes scriptBeyond = {1};
  append(scriptBeyond, Bytes(36, 0x11));
  append(scriptBeyond, {0xfe, 0xff, 0xff, 0xff, 0xff});

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"one byte", {0}},
      {"input count in a longer form than it needs", tx(nonCanonical, output(Amount))},
      {"input count beyond the bytes", tx(countBeyond, output(Amount))},
      {"script length beyond the bytes", tx(scriptBeyond, output(Amount))},
      {"more than all the coins there are", tx(oneInput, output(2100000000000001))},
      {"an amount with the top bit set", tx(oneInput, output(0xffffffffffffffffull))},
      {"a byte after the transaction", trailing},
      {"BEEF V1 with nothing in it", withBeef(1, {0}, {0})},
      {"BEEF naming a BUMP it does not have", withBeef(1, {0}, badBumpIndex)},
      {"BUMP taller than a block can be", withBeef(1, tallBump, {1, 0})},
      {"BUMP leaf with unknown flags", withBeef(1, badFlags, {0})},
      {"BEEF V2 with an unknown kind of entry", withBeef(2, {0}, unknownKind)},
      {"Extended Format inside BEEF", withBeef(1, {0}, extendedInside)},
      {"a child before its parent", withBeef(1, oneBump, childThenParent)},
      {"the same transaction twice", withBeef(1, oneBump, twice)},
      {"spends an output its parent does not have", withBeef(1, oneBump, beyondOutputs)},
      {"Atomic BEEF naming a transaction not in it", atomicOther},
      {"a byte after the BEEF", beefTrailing},
      {"Atomic BEEF with no BEEF after it", Bytes(atomic.begin(), atomic.begin() + 36)},
  };
  // The table's well-formed neighbour passes, so each case fails for its own fault.
  const std::string ref = reference();
  ASSERT_EQ(deliver("beef", hexEncode(withBeef(1, oneBump, parentThenChild)), ref).status, 200);

  auto refused = [&](const Bytes& bytes) {
    const RawReply reply = deliver("beef", hexEncode(bytes), ref, "alice", false);
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(reply.json().value("code", std::string()), "quillmere_bad_tx") << reply.body;
  };
  const std::size_t before = mark();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refused(c.bytes);
  }
  // Every cut of a transaction, and every fifth cut of a BEEF and an Atomic BEEF.
  for (const auto& [name, whole, step] :
       {std::tuple<const char*, const Bytes&, std::size_t>{"transaction", raw, 1},
        {"BEEF", beef, 5},
        {"Atomic BEEF", atomic, 5}}) {
    for (std::size_t cut = 1; cut < whole.size(); cut += step) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cut) + " bytes");
      refused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
  }
  EXPECT_EQ(postsSince(before), 0);
}

// The broadcaster's refusals reach the payer as errors and never as a txid. A final refusal
// is kept for the transaction; a failure that may pass (an HTTP error, no answer in time) is
// asked again by the next delivery.
TEST_F(WordPressPaymentTest, BroadcasterRefusalsAreErrorsWithoutATxid) {
  struct Case {
    const char* what;
    Json force;  // the broadcaster's forced reply, or null for its own
    int status;
    const char* code;
    bool final;
  };
  const std::vector<Case> cases = {
      {"rejected", {{"txStatus", "REJECTED"}, {"extraInfo", "bad script"}}, 400,
       "quillmere_refused", true},
      {"double spend", {{"txStatus", "DOUBLE_SPEND_ATTEMPTED"}}, 400, "quillmere_refused", true},
      {"invalid", {{"txStatus", "INVALID"}}, 400, "quillmere_refused", true},
      {"malformed", {{"txStatus", "MALFORMED"}}, 400, "quillmere_refused", true},
      {"fee too low", {{"status", 465}}, 400, "quillmere_refused", true},
      {"orphan", {{"txStatus", "SEEN_IN_ORPHAN_MEMPOOL"}}, 400, "quillmere_parents", false},
      {"a status it does not know", {{"txStatus", "SOMETHING_NEW"}}, 502, "quillmere_network",
       false},
      {"server error", {{"status", 500}}, 502, "quillmere_network", false},
      // Once its parent is known, the same raw transaction is taken.
      {"raw, parents unknown to it", nullptr, 400, "quillmere_parents", false},
      // An acceptance that comes a byte every half second: a limit on each read never ends
      // the wait, only one on the whole answer does.
      {"an answer trickling in past the limit",
       {{"trickleMs", 500}, {"txStatus", "SEEN_ON_NETWORK"}}, 502, "quillmere_network", false},
      // Past the plugin's time limit, well within the payer's 20 s. Last: the broadcaster
      // still answers (and records) that request after the plugin gave up.
      {"no answer in time", {{"delayMs", 12000}}, 502, "quillmere_network", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Payment p = payment();
    if (!c.force.is_null()) {
      onNetwork(p.parent);
      force({{test::txidOf(p.tx), c.force}});
    }
    const std::string hex = test::hexOf(p.tx);
    const std::size_t before = mark();
    const auto start = std::chrono::steady_clock::now();
    const RawReply reply = deliver("hex", hex, reference());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.json().value("code", std::string()), c.code) << reply.body;
    EXPECT_FALSE(reply.json().contains("txid")) << reply.body;
    EXPECT_TRUE(accepted(test::txidOf(p.tx)).empty());
    // The broadcaster records a request once it answers it, which the slow one does after
    // the plugin gave up: wait for that, so that it lands in no later count.
    for (int i = 0; i < 100 && postsSince(before) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(postsSince(before), 1);
    std::remove((arc_ + "/force.json").c_str());
    // The next delivery: the same answer without asking again, or asked again and now taken
    // (with its parent known, a raw transaction is taken too).
    if (c.force.is_null()) onNetwork(p.parent);
    const std::size_t again = mark();
    const RawReply next = deliver("hex", hex, reference());
    if (c.final) {
      EXPECT_EQ(next.json(), reply.json()) << next.body;
      EXPECT_EQ(postsSince(again), 0);
    } else {
      EXPECT_EQ(next.status, 200) << next.body;
      EXPECT_EQ(next.json()["txid"], test::txidOf(p.tx)) << next.body;
      EXPECT_EQ(accepted(test::txidOf(p.tx)).size(), 1u);
    }
  }

  // A real second spend of a paid output.
  const Payment p = payment();
  onNetwork(p.parent);
  ASSERT_EQ(deliver("hex", test::hexOf(p.tx), reference()).status, 200);
  const Tx second = test::spending(p.parent, 0, {{Amount, alice_}});
  const RawReply spentTwice = deliver("hex", test::hexOf(second), reference());
  EXPECT_EQ(spentTwice.status, 400) << spentTwice.body;
  EXPECT_EQ(spentTwice.json()["message"],
            "The network refused the transaction (DOUBLE_SPEND_ATTEMPTED).");

  // A broadcaster the site cannot reach.
  ASSERT_TRUE(test::wordpressControl(
      wp(), {"named-option", "quillmere_broadcaster", R"("https://arc.test:8443")"}));
  const RawReply unreachable = deliver("hex", test::hexOf(payment().tx), reference());
  ASSERT_TRUE(test::wordpressControl(
      wp(), {"named-option", "quillmere_broadcaster", R"("https://arc.test")"}));
  EXPECT_EQ(unreachable.status, 502) << unreachable.body;
  EXPECT_EQ(unreachable.json()["code"], "quillmere_network") << unreachable.body;
}

TEST_F(WordPressPaymentTest, KeyCheckAnswersYesOrNoForAnyNameAndKey) {
  struct Case {
    std::string alias;
    std::string key;
    std::string handle;
    std::string pubkey;  // as the reply gives it back
    bool match;
  };
  const std::string upperKey = toUpperAscii(Key);
  const std::vector<Case> cases = {
      {"alice", Key, "alice@shop.test", Key, true},
      {"ALICE", upperKey, "alice@shop.test", Key, true},
      {"alice", OtherKey, "alice@shop.test", OtherKey, false},
      {"bob", OtherKey, "bob@shop.test", OtherKey, true},
      {"carol", Key, "carol@shop.test", Key, false},
      {"alice", std::string(Key).substr(2), "alice@shop.test", "", false},
      {"alice", "not-a-key", "alice@shop.test", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias + " " + c.key);
    const RawReply reply = rawRequest("GET", api("/verify/" + c.alias + "/" + c.key));
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), Json({{"bsvalias", "1.0"},
                                  {"handle", c.handle},
                                  {"pubkey", c.pubkey},
                                  {"match", c.match}}))
        << reply.body;
  }
}

// Wallets show the site's name and icon; clients need both, so without an icon there is no
// profile to find.
TEST_F(WordPressPaymentTest, ProfileIsTheSiteTitleAndIconAndOnlyWithAnIcon) {
  const std::string profile = "/profile/alice";
  auto capability = [&]() {
    const Json document = rawRequest("GET", url("/.well-known/bsvalias")).json();
    return document["capabilities"].value("f12f968c92d6", std::string());
  };
  EXPECT_EQ(capability(), "");
  EXPECT_EQ(rawRequest("GET", api(profile)).status, 404);

  setIcon(true);
  EXPECT_EQ(capability(), url("/wp-json/quillmere/v1/profile/{alias}"));
  const RawReply reply = rawRequest("GET", api(profile));
  EXPECT_EQ(reply.status, 200) << reply.body;
  const Json answer = reply.json();
  EXPECT_EQ(answer.value("name", std::string()), "Quillmere test shop") << reply.body;
  const std::string avatar = answer.value("avatar", std::string());
  ASSERT_TRUE(avatar.starts_with(wp().site + "/wp-content/uploads/")) << reply.body;
  const RawReply image = rawRequest("GET", avatar);
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.header("content-type"), "image/png");
  EXPECT_EQ(rawRequest("GET", api("/profile/carol")).status, 404);

  setIcon(false);
  EXPECT_EQ(capability(), "");
}

// Browser wallets read every paymail answer from another site's page; the site's own routes
// keep WordPress's rules, which echo the origin and allow credentials.
TEST_F(WordPressPaymentTest, PaymailAnswersAllowAnyOriginAndTheSiteRoutesKeepWordPressRules) {
  struct Case {
    const char* method;
    std::string path;
    std::vector<std::string> headers;
    int status;
  };
  const std::vector<std::string> preflight = {
      Origin, "Access-Control-Request-Method: POST", "Access-Control-Request-Headers: content-type"};
  const std::vector<Case> cases = {
      {"GET", "/.well-known/bsvalias", {Origin}, 200},
      {"GET", std::string(Api) + "/id/alice", {Origin}, 200},
      {"GET", std::string(Api) + "/id/carol", {Origin}, 404},
      {"POST", std::string(Api) + "/address/alice", {Origin, JsonType}, 200},
      {"POST", std::string(Api) + "/p2p-destination/alice", {Origin, JsonType}, 200},
      {"POST", std::string(Api) + "/receive-tx/alice", {Origin, JsonType}, 400},
      {"GET", std::string(Api) + "/verify/alice/" + Key, {Origin}, 200},
      {"GET", std::string(Api) + "/profile/alice", {Origin}, 404},
      {"OPTIONS", std::string(Api) + "/p2p-destination/alice", preflight, 200},
      {"OPTIONS", std::string(Api) + "/receive-tx/alice", preflight, 200},
      {"OPTIONS", std::string(Api) + "/receive-beef/alice", preflight, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const std::string body = c.method == std::string("POST") ? R"({"satoshis":5})" : "";
    const RawReply reply = rawRequest(c.method, url(c.path), c.headers, body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.headerValues("access-control-allow-origin"), std::vector<std::string>{"*"});
    EXPECT_FALSE(reply.hasHeader("access-control-allow-credentials"));
    if (c.method == std::string("OPTIONS")) {
      EXPECT_NE(reply.header("access-control-allow-methods").find("POST"), std::string::npos);
      const std::string allowed = toLowerAscii(reply.header("access-control-allow-headers"));
      EXPECT_NE(allowed.find("content-type"), std::string::npos) << allowed;
    }
  }
  for (const char* method : {"GET", "OPTIONS"}) {
    SCOPED_TRACE(method);
    const std::string route = std::string(Api) + (method == std::string("GET") ? "/status" : "/name");
    const RawReply own = rawRequest(method, url(route), preflight);
    EXPECT_EQ(own.header("access-control-allow-origin"), "https://pay.test");
    EXPECT_EQ(own.header("access-control-allow-credentials"), "true");
  }
}

}  // namespace
}  // namespace quillmere
