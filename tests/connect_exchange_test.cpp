// The connect request this program files and the reading of Kivo's reply.
#include <string>

#include "core/json_file.h"
#include "test_support.h"
#include "vault/app_binding.h"
#include "vault/connect_exchange.h"

namespace quillmere {
namespace {

using test::exists;
using test::makeFolders;
using test::readText;
using test::writeText;

// Runs the file exchange by which the program asks Kivo for a wallet, with the test playing Kivo's
// part. writeConnectRequest files a request under connect/ and returns its id, and
// pollConnectReply looks for the reply filed under the same id. A missing reply means keep
// waiting, while one that is present but unusable is a refusal. An approval may also move the
// app's binding to another wallet, so the tests check that state too.
class ConnectExchangeTest : public test::UnboundTest {
 protected:
  void SetUp() override {
    UnboundTest::SetUp();
    initAppBinding("/opt/quillmere", "Quillmere");
  }
  std::string replyPath(const std::string& id) const {
    return root() + "/connect/" + id + ".rep.json";
  }
};

TEST_F(ConnectExchangeTest, TheRequestNamesTheAppAndStaysOnDisk) {
  const std::string id = writeConnectRequest();
  ASSERT_EQ(id.size(), 13u);
  const std::string path = root() + "/connect/" + id + ".req.json";
  const std::string text = readText(path);
  Json request = parseJson(text);
  ASSERT_TRUE(request.is_object()) << text;
  EXPECT_EQ(request["id"], id);
  EXPECT_EQ(request["app"], "Quillmere");
  EXPECT_EQ(request["instance"], "/opt/quillmere");
  ASSERT_TRUE(request["ts"].is_number_integer());
  // The id counts milliseconds and ts counts seconds: id 1734000000000 belongs with a ts near
  // 1734000000. The slack of two seconds absorbs rounding and a clock that ticks between the two.
  EXPECT_NEAR(request["ts"].get<double>(), std::stod(id) / 1000, 2);
  // Members in name order, two-space indent, no line end after the brace.
  EXPECT_LT(text.find("\"app\""), text.find("\"id\""));
  EXPECT_LT(text.find("\"instance\""), text.find("\"ts\""));
  EXPECT_EQ(text.substr(0, test::asTextFile("{\n  ").size()), test::asTextFile("{\n  "));
  EXPECT_EQ(text.back(), '}');
  // Polling must leave the request in place, since Kivo may not have read it yet.
  EXPECT_EQ(pollConnectReply(id), ConnectReply::Pending);
  EXPECT_TRUE(exists(path));
}

TEST_F(ConnectExchangeTest, ARequestThatCannotBeWrittenGivesNoId) {
  // A file where the connect folder belongs.
  writeText(root() + "/connect", "");
  // The empty id is the only sign of failure. Polling with it gives Denied, so a caller that
  // misses it does not wait for ever.
  EXPECT_EQ(writeConnectRequest(), "");
}

TEST_F(ConnectExchangeTest, StaysPendingWhileNoReplyExists) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pollConnectReply("1734000000000"), ConnectReply::Pending);
}

// Approval needs "ok" to be the boolean true and "wallet_id", if present, to be a string. An empty
// or path-like id still approves but leaves the binding at "5". Text after the closing brace is
// ignored, whereas nesting as deep as HostileNesting is refused.
TEST_F(ConnectExchangeTest, ReadsTheReply) {
  struct Case {
    std::string reply;
    ConnectReply status;
    std::string boundAfter;  // the binding before each case is "5"
  } cases[] = {
      {R"({"ok": true, "wallet_id": "1734000000009"})", ConnectReply::Approved, "1734000000009"},
      {R"({"ok": true})", ConnectReply::Approved, "5"},
      {R"({"ok": true, "wallet_id": ""})", ConnectReply::Approved, "5"},
      {R"({"ok": true, "wallet_id": "../../x"})", ConnectReply::Approved, "5"},
      {R"({"ok": true, "wallet_id": 9})", ConnectReply::Denied, "5"},
      {R"({"ok": false, "wallet_id": "9"})", ConnectReply::Denied, "5"},
      {R"({"ok": "yes", "wallet_id": "9"})", ConnectReply::Denied, "5"},
      {R"({"wallet_id": "9"})", ConnectReply::Denied, "5"},
      {R"([true])", ConnectReply::Denied, "5"},
      {"", ConnectReply::Denied, "5"},
      {"{\"ok\": tr", ConnectReply::Denied, "5"},
      {R"({"ok": true, "wallet_id": "8", "extra": [1]} trailing)", ConnectReply::Approved, "8"},
      {R"({"ok": true, "wallet_id": "8", "extra": )" + test::nestedArrays(test::HostileNesting) +
           "}",
       ConnectReply::Denied, "5"},
  };
  for (const Case& c : cases) {
    // Binding "5" again undoes what an approved row changed, so each row starts alike.
    bindWallet("5");
    writeText(replyPath("1734000000000"), c.reply);
    EXPECT_EQ(pollConnectReply("1734000000000"), c.status) << c.reply;
    EXPECT_EQ(appBinding().bound_wallet_id, c.boundAfter) << c.reply;
    // The binding in memory and the one on disk must agree after every reply.
    EXPECT_EQ(bindFileWalletId(), c.boundAfter) << c.reply;
  }
}

TEST_F(ConnectExchangeTest, TellsAReplyThatDoesNotParseFromOtherRefusals) {
  struct Case {
    std::string reply;
    bool unparsed;
  } cases[] = {
      {"", true},
      {"{\"ok\": tr", true},
      {R"({"ok": false})", false},
      {R"([true])", false},
  };
  for (const Case& c : cases) {
    writeText(replyPath("1734000000000"), c.reply);
    // The flag starts at the opposite of the expected value, so the check passes only if the call
    // sets it.
    bool unparsed = !c.unparsed;
    EXPECT_EQ(pollConnectReply("1734000000000", unparsed), ConnectReply::Denied) << c.reply;
    EXPECT_EQ(unparsed, c.unparsed) << c.reply;
  }
  writeText(replyPath("1734000000000"), R"({"ok": true})");
  bool unparsed = true;
  EXPECT_EQ(pollConnectReply("1734000000000", unparsed), ConnectReply::Approved);
  EXPECT_FALSE(unparsed);
}

TEST_F(ConnectExchangeTest, AReplyThatCannotBeReadIsARefusal) {
  // A folder at the reply's path exists but cannot be read as a file, which must end the wait
  // instead of looking like no reply yet.
  makeFolders(replyPath("1734000000000"));
  EXPECT_EQ(pollConnectReply("1734000000000"), ConnectReply::Denied);
  EXPECT_EQ(pollConnectReply(""), ConnectReply::Denied);
  // An id that would lead out of the connect folder is refused at once, not left pending.
  EXPECT_EQ(pollConnectReply("../binds/x"), ConnectReply::Denied);
}

}  // namespace
}  // namespace quillmere
