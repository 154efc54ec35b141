// The payment destination request body and the reply shapes, limits and scripts accepted.
#include "paymail/payment_destination.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/ascii_text.h"
#include "core/json_file.h"
#include "platform/platform.h"
#include "test_support.h"

namespace quillmere {
namespace {

// The address of the genesis block's coinbase and the P2PKH script that pays it.
const std::string Genesis = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
// 25 bytes in hex: 76 a9 14 (duplicate, hash, push 20 bytes), the 20-byte hash, then 88 ac
// (compare, check the signature). The cases below cut and change it by position, two digits to a
// byte.
const std::string GenesisScript = "76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac";
// Twenty zero bytes, the other well-known hash.
const std::string Zeros = "1111111111111111111114oLvT2";
const std::string ZerosScript = "76a914" + std::string(40, '0') + "88ac";

// These texts are compared whole with what the parsers report, so a change of wording there has to
// be made here too.
const std::string NoAddress = "that paymail host did not return a payment address";
const std::string TooMany = "that paymail host asked for too many outputs";
const std::string WrongAmount = "that paymail host returned a different amount";

TEST(PaymentDestinationRequest, IsCompactInKeyOrderWithTheTimeNow) {
  // The clock is read on both sides of the call, so dt can be checked against a range without
  // knowing its exact value.
  const std::int64_t before = platform::unixTimeMillis();
  const std::string body = buildPaymentDestinationRequest();
  const std::int64_t after = platform::unixTimeMillis();

  // The match holds iterators into body, which is why body is a named string that outlives it.
  // regex_match has to cover the whole text, so a space or another key order fails.
  std::smatch match;
  ASSERT_TRUE(std::regex_match(body, match,
                               std::regex(R"(\{"amount":1,"dt":(\d+),"purpose":"payment",)"
                                          R"("senderHandle":"payname","senderName":"payname"\})")))
      << body;
  const std::int64_t dt = std::stoll(match[1].str());
  EXPECT_GE(dt, before);
  EXPECT_LE(dt, after);
}

TEST(PaymentDestinationRequest, TwoRequestsDifferOnlyInTheirTime) {
  Json first = parseJson(buildPaymentDestinationRequest());
  // The time is in milliseconds; without the pause both requests could carry the same dt, and the
  // strict comparison below would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Json second = parseJson(buildPaymentDestinationRequest());
  EXPECT_LT(first["dt"].get<std::int64_t>(), second["dt"].get<std::int64_t>());
  first.erase("dt");
  second.erase("dt");
  EXPECT_EQ(first, second);
}

struct ReplyCase {
  const char* name;
  std::string reply;
  std::string error;  // empty: accepted, giving address with one satoshi
  std::string address = {};
};

// Both results start with stale values, so a parser that leaves one untouched is caught: success
// must clear the error and replace the outputs, and failure must empty the outputs.
void expectReplies(const std::vector<ReplyCase>& cases) {
  for (const ReplyCase& c : cases) {
    std::vector<PaymentOutput> outputs = {{"stale", 5}};
    std::string error = "stale";
    const bool ok = parsePaymentDestinationReply(c.reply, outputs, error);
    EXPECT_EQ(error, c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(ok) << c.name;
      EXPECT_EQ(outputs, (std::vector<PaymentOutput>{{c.address, 1}})) << c.name;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_TRUE(outputs.empty()) << c.name;
    }
  }
}

std::string outputsReply(const std::string& elements) {
  return R"({"outputs":[)" + elements + "]}";
}
// Both arguments are raw JSON, so a case can pass 1e300, a quoted number or a script that is no
// string. A script that is to be a string needs inQuotes first.
std::string output(const std::string& satoshis, const std::string& script) {
  return R"({"satoshis":)" + satoshis + R"(,"script":)" + script + "}";
}
std::string inQuotes(const std::string& text) {
  return "\"" + text + "\"";
}

// The amounts must come to one satoshi, so a second output is already too much. A missing amount
// is reported as a wrong amount, but one of the wrong type as no address.
TEST(PaymentDestinationReply, OutputsNeedExactlyOneSatoshiInAllAndEach) {
  const std::string script = inQuotes(GenesisScript);
  std::string manyMalformed;
  // Each "x" is malformed and would give NoAddress if it were read, so getting TooMany shows that
  // the count is checked first.
  for (int i = 0; i < 21; ++i) manyMalformed += (i ? "," : "") + std::string("\"x\"");
  std::string twentyOnes;
  // Twenty is the most the count check lets through; the list then fails because its sum is 20 and
  // not 1.
  for (int i = 0; i < 20; ++i) twentyOnes += (i ? "," : "") + output("1", script);
  // 1.9 passes because it is cut to 1. 18446744073709551615 does not fit a signed 64-bit integer
  // and would turn into -1. 1e300 must be caught before any conversion, since converting a float
  // outside the integer's range is undefined in C++.
  expectReplies({
      {"one output of one satoshi", outputsReply(output("1", script)), "", Genesis},
      {"a fraction is cut toward zero", outputsReply(output("1.9", script)), "", Genesis},
      {"two outputs of one satoshi", outputsReply(output("1", script) + "," + output("1", script)),
       WrongAmount},
      {"twenty outputs of one satoshi", outputsReply(twentyOnes), WrongAmount},
      {"21 outputs, checked before any is read", outputsReply(manyMalformed), TooMany},
      {"zero satoshis", outputsReply(output("0", script)), WrongAmount},
      {"no satoshis", outputsReply(R"({"script":")" + GenesisScript + "\"}"), WrongAmount},
      {"two satoshis", outputsReply(output("2", script)), WrongAmount},
      {"negative satoshis", outputsReply(output("-1", script)), WrongAmount},
      {"2^64-1 is -1 as a signed amount", outputsReply(output("18446744073709551615", script)),
       WrongAmount},
      {"a float beyond 64 bits", outputsReply(output("1e300", script)), WrongAmount},
      {"a float below -2^63", outputsReply(output("-1e300", script)), WrongAmount},
      {"satoshis as a string", outputsReply(output("\"1\"", script)), NoAddress},
      {"an empty list, whatever else the reply holds",
       R"({"outputs":[],"output":")" + GenesisScript + R"(","address":")" + Genesis + "\"}",
       NoAddress},
      {"an element that is no object", outputsReply("\"" + GenesisScript + "\""), NoAddress},
  });
}

// The script must be exactly 25 bytes with the fixed opcodes in place. The first 48 digits are 24
// bytes, so adding "ab" restores the length and leaves just the last opcode wrong. Likewise "zz"
// replaces two digits, so the length is right and the hex check has to refuse it.
TEST(PaymentDestinationReply, AcceptsOnlyP2pkhScripts) {
  // The case of the hex digits does not change the bytes, so the address must be the same.
  const std::string upper = toUpperAscii(GenesisScript);
  // Any twenty bytes between the fixed opcodes make a script.
  const std::string anyHash = "76a914" + std::string(40, 'f') + "88ac";
  expectReplies({
      {"upper-case hex", outputsReply(output("1", inQuotes(upper))), "", Genesis},
      {"twenty zero bytes", outputsReply(output("1", inQuotes(ZerosScript))), "", Zeros},
      {"any hash", outputsReply(output("1", inQuotes(anyHash))), "",
       "1QLbz7JHiBTspS962RLKV8GndWFwi5j6Qr"},
      {"26 bytes", outputsReply(output("1", inQuotes(GenesisScript + "00"))), NoAddress},
      {"24 bytes", outputsReply(output("1", inQuotes(GenesisScript.substr(0, 48)))), NoAddress},
      {"pay to script hash",
       outputsReply(output("1", inQuotes("a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1887"))),
       NoAddress},
      {"wrong last opcode", outputsReply(output("1", inQuotes(GenesisScript.substr(0, 48) + "ab"))),
       NoAddress},
      {"odd length", outputsReply(output("1", inQuotes(GenesisScript.substr(1)))), NoAddress},
      {"not hex", outputsReply(output("1", inQuotes("zz" + GenesisScript.substr(2)))), NoAddress},
      {"no script", outputsReply(R"({"satoshis":1})"), NoAddress},
      {"a script that is no string", outputsReply(output("1", "7")), NoAddress},
  });
}

TEST(PaymentDestinationReply, AReplyNestedPastAnyRealOneGivesNoAddress) {
  const std::string deep = test::nestedArrays(test::HostileNesting);
  // The second reply holds a good script and amount ahead of the nested member, so it is the depth
  // that has to refuse it.
  const std::string replies[] = {
      R"({"address":")" + Genesis + R"(","x":)" + deep + "}",
      R"({"outputs":[{"script":")" + GenesisScript + R"(","satoshis":1,"x":)" + deep + "}]}",
      deep,
  };
  for (const std::string& reply : replies) {
    // A parser that recursed once for each level could run out of stack here before it reported
    // anything.
    test::onSmallStack([&] {
      std::vector<PaymentOutput> outputs = {{Zeros, 1}};
      std::string error;
      EXPECT_FALSE(parsePaymentDestinationReply(reply, outputs, error));
      EXPECT_TRUE(outputs.empty());
      EXPECT_EQ(error, NoAddress);
    });
  }
}

// A list in "outputs" decides alone, even when it is empty; an object there is passed over and
// "output" is read. "address" yields no output by itself: beside "output" it is a cross-check, and
// must be a string equal to the address of the script.
TEST(PaymentDestinationReply, TheFirstShapePresentWithItsTypeDecides) {
  expectReplies({
      {"output script", R"({"output":")" + GenesisScript + "\"}", "", Genesis},
      {"output script that is no P2PKH", R"({"output":"a914"})", NoAddress},
      {"outputs that is no list lets output decide",
       R"({"outputs":{},"output":")" + GenesisScript + "\"}", "", Genesis},
      {"output with its own address beside it",
       R"({"output":")" + GenesisScript + R"(","address":")" + Genesis + "\"}", "", Genesis},
      {"output with another address beside it",
       R"({"output":")" + GenesisScript + R"(","address":")" + Zeros + "\"}", NoAddress},
      {"output with an address that is no string",
       R"({"output":")" + GenesisScript + R"(","address":7})", NoAddress},
      {"output that is no string is not rescued by address",
       R"({"output":7,"address":")" + Zeros + "\"}", NoAddress},
      {"a failing output is not rescued by address",
       R"({"output":"00","address":")" + Genesis + "\"}", NoAddress},
      {"address alone, which no payer can pay", R"({"address":")" + Genesis + "\"}", NoAddress},
      {"address with a wrong checksum", R"({"address":"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNb"})",
       NoAddress},
      {"address of version 5", R"({"address":"3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"})", NoAddress},
      {"address of 25 characters", R"({"address":"1111111111111111111111111"})", NoAddress},
      {"empty address", R"({"address":""})", NoAddress},
      {"none of the members", R"({"paymail":"bob@shop.test"})", NoAddress},
      {"a JSON array", "[" + inQuotes(Genesis) + "]", NoAddress},
      {"a JSON string", inQuotes(Genesis), NoAddress},
      {"no JSON", "<html>404</html>", NoAddress},
      {"empty", "", NoAddress},
  });
}

TEST(P2pDestinationRequest, IsTheAmountAlone) {
  EXPECT_EQ(buildP2pDestinationRequest(1000), R"({"satoshis":1000})");
}

struct P2pCase {
  const char* name;
  std::string reply;
  std::string error;                        // empty: accepted
  // Left out for a refused reply, so the comparison with this empty list also demands that the
  // parser drop the stale output it was given.
  std::vector<PaymentOutput> outputs = {};  // what an accepted reply gives
};

// Stricter than the basic reply: an amount must be a JSON integer of at least 1, so 1000.0 is
// refused where 1.9 was cut above. An amount that is missing or a string is reported as a wrong
// amount here.
TEST(P2pDestinationReply, NeedsWholeAmountsAddingUpToTheAskedOneAndAReference) {
  constexpr std::int64_t Asked = 1000;
  const std::string NoReference = "that paymail host gave no payment reference";
  const std::string genesis = inQuotes(GenesisScript);
  const std::string zeros = inQuotes(ZerosScript);
  // rest is the JSON after the list; passing an empty string leaves out the comma as well, which
  // gives a valid reply without a reference.
  const auto reply = [](const std::string& elements,
                        const std::string& rest = R"("reference":"r1")") {
    return R"({"outputs":[)" + elements + "]" + (rest.empty() ? "" : "," + rest) + "}";
  };
  std::string twentyOne;
  // Each of these outputs is well formed, so the count is what refuses the list.
  for (int i = 0; i < 21; ++i) twentyOne += (i ? "," : "") + output("1", genesis);
  // A hostile host's list as long as it likes: refused before any element is read.
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += (i ? "," : "") + std::string("{}");
  // In the wrapping case 9223372036854775807 twice plus 1002 is 2^64 + 1000, which 64-bit
  // arithmetic would reduce to the 1000 asked for. The sum must therefore be bounded while adding.
  // Likewise -1 + 1001 and 1000 + 0 come to 1000, so each amount has to be checked by itself and
  // not the total alone.
  const P2pCase cases[] = {
      {"one output", reply(output("1000", genesis)), "", {{Genesis, 1000}}},
      {"split over two scripts",
       reply(output("400", genesis) + "," + output("600", zeros)),
       "",
       {{Genesis, 400}, {Zeros, 600}}},
      {"a sum one short", reply(output("400", genesis) + "," + output("599", genesis)),
       WrongAmount},
      {"a sum one over", reply(output("1001", genesis)), WrongAmount},
      {"a fraction, which a payer would add up as it is", reply(output("1000.5", genesis)),
       WrongAmount},
      {"a whole amount written as a float", reply(output("1000.0", genesis)), WrongAmount},
      {"satoshis as a string", reply(output("\"1000\"", genesis)), WrongAmount},
      {"no satoshis", reply(R"({"script":")" + GenesisScript + "\"}"), WrongAmount},
      {"zero beside the whole amount", reply(output("1000", genesis) + "," + output("0", genesis)),
       WrongAmount},
      {"a negative amount making up the rest",
       reply(output("-1", genesis) + "," + output("1001", genesis)), WrongAmount},
      {"amounts whose sum wraps to the asked one",
       reply(output("9223372036854775807", genesis) + "," + output("9223372036854775807", genesis) +
             "," + output("1002", genesis)),
       WrongAmount},
      {"2^64-1 is no amount", reply(output("18446744073709551615", genesis)), WrongAmount},
      {"beyond 64 bits", reply(output("1e300", genesis)), WrongAmount},
      {"another kind of script",
       reply(output("1000", inQuotes("a914" + std::string(40, '0') + "87"))), NoAddress},
      {"no script", reply(R"({"satoshis":1000})"), NoAddress},
      {"21 outputs", reply(twentyOne), TooMany},
      {"a hundred thousand outputs", reply(huge), TooMany},
      {"an empty list", reply(""), NoAddress},
      {"outputs that is no list",
       R"({"outputs":{"script":)" + genesis + R"(,"satoshis":1000},"reference":"r"})", NoAddress},
      {"the basic shape", R"({"output":)" + genesis + R"(,"reference":"r"})", NoAddress},
      {"no reference", reply(output("1000", genesis), ""), NoReference},
      {"an empty reference", reply(output("1000", genesis), R"("reference":"")"), NoReference},
      {"a reference that is no string", reply(output("1000", genesis), R"("reference":7)"),
       NoReference},
      {"no JSON", "<html>500</html>", NoAddress},
      {"nested past any real reply",
       reply(output("1000", genesis),
             R"("reference":"r","x":)" + test::nestedArrays(test::HostileNesting)),
       NoAddress},
  };
  for (const P2pCase& c : cases) {
    test::onSmallStack([&] {
      std::vector<PaymentOutput> outputs = {{"stale", 5}};
      std::string error = "stale";
      const bool ok = parseP2pDestinationReply(c.reply, Asked, outputs, error);
      // The return value and the error text must agree: true goes with an empty error, false with
      // a message.
      EXPECT_EQ(ok, c.error.empty()) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
      EXPECT_EQ(outputs, c.outputs) << c.name;
    });
  }
}

}  // namespace
}  // namespace quillmere
