// The nesting limit every document from outside the program is read with.
#include "core/json_limits.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/json_file.h"
#include "test_support.h"

namespace quillmere {
namespace {

using test::nestedArrays;

std::string nestedObjects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
  return text + "1" + std::string(levels, '}');
}

// "[],[],...[]": width is not depth.
std::string manySiblings(std::size_t count) {
  std::string text = "[]";
  for (std::size_t i = 1; i < count; ++i) text += ",[]";
  return text;
}

TEST(JsonNestingLimit, ContainersUpToTheLimitParseAndOneLevelMoreFails) {
  const std::size_t limit = JsonNestingLimit;
  const struct {
    const char* name;
    std::string text;
    bool parses;
  } cases[] = {
      {"arrays at the limit", nestedArrays(limit, "1"), true},
      {"arrays one past it", nestedArrays(limit + 1, "1"), false},
      {"objects at the limit", nestedObjects(limit), true},
      {"objects one past it", nestedObjects(limit + 1), false},
      {"objects inside arrays past it", nestedArrays(limit / 2, nestedObjects(limit / 2 + 1)),
       false},
      {"a deep branch after a shallow one", "[[1], " + nestedArrays(limit, "2") + "]", false},
      {"many shallow siblings", "[" + manySiblings(5000) + "]", true},
      {"brackets inside a string", "[\"" + std::string(10000, '[') + "\"]", true},
      {"brackets after an escaped quote", "[\"\\\"" + std::string(10000, '[') + "\"]", true},
      {"brackets after an escaped backslash", "[\"\\\\\", " + nestedArrays(limit, "1") + "]",
       false},
      {"a byte order mark and white space before it",
       "\xEF\xBB\xBF \n\t\r" + nestedArrays(limit + 1, "1"), false},
      {"brackets in a member name", "{\"" + std::string(10000, '{') + "\": 1}", true},
      {"hostile nesting", nestedArrays(test::HostileNesting), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::onSmallStack([&] {
      EXPECT_EQ(!parseJson(c.text).is_discarded(), c.parses);
      EXPECT_EQ(!parseFirstJsonValue(c.text + " tail").is_discarded(), c.parses);
    });
  }
}

TEST(JsonNestingLimit, OnlyAWholeTextRefusesWhatFollowsTheValue) {
  const std::string deepTail = "[1] " + nestedArrays(test::HostileNesting);
  EXPECT_TRUE(parseJson(deepTail).is_discarded());
  EXPECT_EQ(parseFirstJsonValue(deepTail), Json::array({1}));
  EXPECT_EQ(parseJsonLimited("{\"a\": [true]}", true), Json({{"a", {true}}}));
  EXPECT_TRUE(parseJsonLimited("{\"a\": [true]} x", true).is_discarded());
  EXPECT_EQ(parseJsonLimited("{\"a\": [true]} x", false), Json({{"a", {true}}}));
  EXPECT_TRUE(parseJsonLimited("", false).is_discarded());
  // A first value that is not a container ends where nlohmann's lexer ends it.
  EXPECT_EQ(parseFirstJsonValue("1 " + nestedArrays(test::HostileNesting)), Json(1));
  EXPECT_EQ(parseFirstJsonValue("\"[\"" + nestedArrays(test::HostileNesting)), Json("["));
  // The lexer takes a NUL byte for the end of the text.
  EXPECT_EQ(parseJson(std::string("[1]\0", 4) + nestedArrays(test::HostileNesting)),
            Json::array({1}));
}

using test::plainParse;

// Within the limit the scan in front of the parser must change nothing: where a string ends,
// where the first value ends, what the lexer does with a byte order mark, a NUL byte, a
// comment or a malformed token.
TEST(JsonNestingLimit, BelowTheLimitEveryTextReadsAsNlohmannReadsIt) {
  const std::string texts[] = {
      // Strings, their escapes and the brackets in them.
      R"("a\\" tail)",
      R"("a\"b" tail)",
      R"(["\\\"]", 1] x)",
      R"(["\\\\"] x)",
      R"({"[{": "]}"} x)",
      R"(["\u005C", "\u0022"] x)",
      R"("\u12")",
      R"(["\u\"]"])",
      R"("\ud800\"")",
      R"(["open])",
      R"("open)",
      R"(["a" "b"])",
      std::string("\"a\0b\"", 5),
      "\"a\x01\" x",
      "[\"\xC3\"]",
      // Where the first value ends, and what may follow it.
      "[[[[1]]]] tail",
      "[1] x",
      "[1]]",
      R"({"a":1}})",
      "[1}",
      "{]",
      "]",
      "[1] \n\t\r ",
      "1 2",
      R"("s"x)",
      "true1",
      "nullx",
      "falsey",
      "tru",
      "fals",
      "01",
      "-01",
      "-0",
      "12",
      "1.",
      "1.5e",
      "1e+5x",
      "1E2E3",
      "0.5.5",
      "[1e400] x",
      "-1e400",
      "[18446744073709551616, -9223372036854775809, 18446744073709551615] x",
      "-",
      "-x",
      "x",
      "",
      " \n ",
      // Byte order marks, NUL bytes and comments.
      "\xEF\xBB\xBF[1]",
      "\xEF\xBB\xBF 1 x",
      "\xEF\xBB\xBF\"s\"",
      "\xEF\xBB\xBF",
      "\xEF\xBB[1]",
      " \xEF\xBB\xBF[1]",
      std::string("[1]\0[", 5),
      std::string("[1,\0 2]", 7),
      std::string("1\0", 2),
      std::string("\0[1]", 4),
      "/*x*/[1]",
      "[1]//x",
      "[1,/*x*/2]",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    for (const bool wholeText : {true, false}) {
      EXPECT_EQ(test::typedJsonText(parseJsonLimited(text, wholeText)),
                test::typedJsonText(plainParse(text, wholeText)))
          << (wholeText ? "whole text" : "first value");
    }
  }
}

}  // namespace
}  // namespace quillmere
