// The one rule for a file that is read to be written back: which files may be rewritten,
// under each file's own rules for a blank file and an array.
#include "core/json_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"

namespace quillmere {
namespace {

using State = SharedFileState;

class SharedJsonFileTest : public test::TempDataRoot {
 protected:
  std::string path() const { return base() + "/shared.json"; }
};

TEST_F(SharedJsonFileTest, EachKindOfFileUnderEachRule) {
  const SharedJsonRules plain{};
  const SharedJsonRules blankEmpty{.blankIsEmpty = true};
  const SharedJsonRules arrays{.blankIsEmpty = true, .arrayToo = true};
  const struct {
    const char* name;
    std::optional<std::string> text;  // none: no file; "/": a folder stands at the path
    State plain, blankEmpty, arrays;
    Json document;  // what a Read gives
  } cases[] = {
      {"missing", std::nullopt, State::Missing, State::Missing, State::Missing, Json::object()},
      {"a folder", "/", State::Unreadable, State::Unreadable, State::Unreadable, Json::object()},
      {"empty", "", State::Damaged, State::Read, State::Read, Json::object()},
      {"blank", " \t\r\n", State::Damaged, State::Read, State::Read, Json::object()},
      // A vertical tab or form feed is not blank padding: such a file was written by no one.
      {"form feed", "\f", State::Damaged, State::Damaged, State::Damaged, Json::object()},
      {"cut short", "{\"wallets\": [", State::Damaged, State::Damaged, State::Damaged,
       Json::object()},
      {"a number", "42", State::Damaged, State::Damaged, State::Damaged, Json::object()},
      {"an array", "[{\"a\": 1}]", State::Damaged, State::Damaged, State::Read,
       Json::array({{{"a", 1}}})},
      {"an object", "{\"a\": [1]}\n", State::Read, State::Read, State::Read, {{"a", {1}}}},
      // The first value counts and what follows it is ignored, as readJsonFile does.
      {"an object and more", "{\"a\": 2} trailing", State::Read, State::Read, State::Read,
       {{"a", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path());
    if (c.text == "/")
      test::makeFolders(path());
    else if (c.text)
      test::writeText(path(), *c.text);
    const std::pair<SharedJsonRules, State> rules[] = {
        {plain, c.plain}, {blankEmpty, c.blankEmpty}, {arrays, c.arrays}};
    for (const auto& [rule, state] : rules) {
      const SharedJsonFile file = readSharedJsonFile(path(), rule);
      EXPECT_EQ(file.state, state);
      EXPECT_EQ(file.mayRewrite(), state == State::Missing || state == State::Read);
      EXPECT_EQ(file.document, state == State::Read ? c.document : Json::object());
    }
  }
}

}  // namespace
}  // namespace quillmere
