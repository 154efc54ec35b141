// The reader of documents that hold secrets: it must give exactly the document that
// nlohmann's parser gives (it stands in for it on the wallet file), and keep the named
// top-level strings out of it.
#include "core/json_secrets.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/json_file.h"
#include "core/json_limits.h"
#include "test_support.h"

namespace quillmere {
namespace {

using test::nestedArrays;

// With the kind of every number: an unsigned 1 is not a signed 1 nor 1.0.
std::string describe(const Json& value) {
  return test::typedJsonText(value);
}

TEST(JsonWithSecrets, ReadsEveryTextAsNlohmannDoes) {
  const std::size_t limit = JsonNestingLimit;
  const std::vector<std::string> texts = {
      // Values it takes.
      R"({"b":true,"a":[1,-2,3.5,1e3,2E-2,-0,0.0,null,false],"c":{"d":{}}})",
      R"( [18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809] )",
      R"("text")",
      "true",
      "null",
      "-0",
      "0",
      "12.5e+1",
      R"(["\" \\ \/ \b \f \n \r \t", "\u00e9\u20ac\ud83d\ude00", "a\u0000b"])",
      "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF\x7F\"]",
      "\xEF\xBB\xBF{\"a\":1}",
      R"({"a":1,"a":[2]})",
      R"({"a":{"b":[1]},"c":2,"a":{"d":3}})",
      R"([{"a":[{"b":{}},[]]},{"a":1,"a":2},[[]]])",
      "{\"a\":1} and then anything",
      "1x",
      "01",
      "[] ]",
      "{} \n\t\r",
      std::string("[1] \0 trailing", 13),
      nestedArrays(limit, "1"),
      // Texts it refuses.
      "",
      "   ",
      "{",
      "[",
      R"({"a"})",
      R"({"a":})",
      R"({"a":1,})",
      "[1,]",
      "[1 2]",
      R"({"a" 1})",
      "{1:2}",
      "[,1]",
      R"("open)",
      R"("\x")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\ud800")",
      R"("\udc00")",
      R"("\ud800\u0041")",
      R"("\ud800x")",
      "\"a\tb\"",
      "\"\x01\"",
      "\"\xC0\xAF\"",
      "\"\xC1\xBF\"",
      "\"\xE0\x80\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF0\x80\x80\xAF\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\xE2\x82\"",
      "\"\x80\"",
      "\"\xFF\"",
      "-",
      "1.",
      "1e",
      "1e+",
      ".5",
      "+1",
      "-a",
      "tru",
      "nul",
      "fals",
      "1e400",
      "-1e400",
      nestedArrays(limit + 1, "1"),
      "\xEF\xBB{}",
      "\xEF\xBB\xBF",
  };
  const std::span<SecretMember> none;
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(describe(parseJsonWithSecrets(text, none)), describe(parseFirstJsonValue(text)));
    EXPECT_EQ(describe(parseJsonWithSecrets(text, none, /*wholeText=*/true)),
              describe(parseJson(text)));
  }
}

TEST(JsonWithSecrets, NamedTopLevelStringsGoToTheirMembersAndNotIntoTheDocument) {
  const struct {
    const char* text;
    const char* document;  // as dumped; "" for a failure
    bool found;
    const char* secret;
  } cases[] = {
      {R"({"mnemonic":"w1 w2","x":1})", R"({"x":1})", true, "w1 w2"},
      {R"({"mnemonic":"a\u0062c\n"})", "{}", true, "abc\n"},
      {R"({"mn\u0065monic":"abc"})", "{}", true, "abc"},
      // Another type is an ordinary member; of two the last counts.
      {R"({"mnemonic":5})", R"({"mnemonic":5})", false, ""},
      {R"({"mnemonic":{"x":"abc"}})", R"({"mnemonic":{"x":"abc"}})", false, ""},
      {R"({"mnemonic":"abc","mnemonic":null})", R"({"mnemonic":null})", false, ""},
      {R"({"mnemonic":null,"mnemonic":"abc"})", R"({"mnemonic":null})", true, "abc"},
      {R"({"mnemonic":"old","mnemonic":"abc"})", "{}", true, "abc"},
      // Only at the top of an object document.
      {R"({"inner":{"mnemonic":"abc"}})", R"({"inner":{"mnemonic":"abc"}})", false, ""},
      {R"([{"mnemonic":"abc"}])", R"([{"mnemonic":"abc"}])", false, ""},
      {R"({"x":["mnemonic","abc"]})", R"({"x":["mnemonic","abc"]})", false, ""},
      // A document that fails keeps nothing, whatever it read before.
      {R"({"mnemonic":"abc",)", "", false, ""},
      {R"({"mnemonic":"abc"} trailing)", R"({})", true, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SecretMember secrets[] = {{"priv"}, {"mnemonic"}};
    const Json document = parseJsonWithSecrets(c.text, secrets);
    EXPECT_EQ(document.is_discarded() ? "" : document.dump(), c.document);
    EXPECT_EQ(secrets[1].found, c.found);
    EXPECT_EQ(secrets[1].value, c.secret);
    EXPECT_FALSE(secrets[0].found);
  }
}

}  // namespace
}  // namespace quillmere
