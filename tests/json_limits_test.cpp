// The nesting limit every document from outside the program is read with.
#include "core/json_limits.h"

#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace quillmere
