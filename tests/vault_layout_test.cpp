// The data root, the ids and the bind file stems of the vault.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "test_support.h"
#include "vault/data_root.h"

namespace quillmere {
namespace {

using test::TempDataRoot;

class DataRootTest : public TempDataRoot {};

// dataRoot() runs first because the call itself creates the folder that the second check looks
// for.
TEST_F(DataRootTest, IsOrbisdaleBelowLocalAppDataAndIsCreated) {
  EXPECT_EQ(dataRoot(), base() + platform::pathSeparator() + "Orbisdale");
  EXPECT_EQ(platform::pathKind(root()), platform::PathKind::Folder);
}

TEST_F(DataRootTest, OnWindowsIsBelowTheWorkingFolderWithoutLocalAppData) {
  if (!test::isWindowsBuild()) GTEST_SKIP() << "POSIX falls back to the XDG folders";
  const std::filesystem::path saved = std::filesystem::current_path();
  // The expected root is relative, so the working folder moves into the temporary one and the
  // created folder lands there.
  std::filesystem::current_path(base());
  // An unset variable and an empty one must give the same fallback.
  for (const char* localAppData : {static_cast<const char*>(nullptr), ""}) {
    if (localAppData) test::setEnv("LOCALAPPDATA", localAppData); else test::unsetEnv("LOCALAPPDATA");
    EXPECT_EQ(dataRoot(), ".\\Orbisdale");
    EXPECT_EQ(platform::pathKind(base() + "/Orbisdale"), platform::PathKind::Folder);
  }
  // Moved back before TearDown, as Windows won't remove a folder that is a process's working
  // folder.
  std::filesystem::current_path(saved);
}

TEST_F(DataRootTest, FallsBackToTheUsersDataFolderWithoutLocalAppData) {
  if (test::isWindowsBuild()) GTEST_SKIP() << "Windows has no XDG folders";
  struct Case {
    const char* localAppData;  // nullptr: unset
    const char* xdgDataHome;   // nullptr: unset
    std::string expected;
  };
  const std::string xdg = base() + "/xdg";
  // Empty counts as unset for both variables. Each expected path comes up twice, so the second
  // call also has to accept a folder that already exists.
  const Case cases[] = {
      {"", xdg.c_str(), xdg + "/Orbisdale"},
      {nullptr, xdg.c_str(), xdg + "/Orbisdale"},
      {nullptr, nullptr, base() + "/home/.local/share/Orbisdale"},
      {"", "", base() + "/home/.local/share/Orbisdale"},
  };
  const char* oldHome = std::getenv("HOME");
  // Copied before HOME is changed, since setting a variable may invalidate the pointer getenv
  // returned.
  const std::string savedHome = oldHome ? oldHome : "";
  test::setEnv("HOME", base() + "/home");
  for (const Case& c : cases) {
    if (c.localAppData) test::setEnv("LOCALAPPDATA", c.localAppData); else test::unsetEnv("LOCALAPPDATA");
    if (c.xdgDataHome) test::setEnv("XDG_DATA_HOME", c.xdgDataHome); else test::unsetEnv("XDG_DATA_HOME");
    EXPECT_EQ(dataRoot(), c.expected);
    EXPECT_EQ(platform::pathKind(c.expected), platform::PathKind::Folder) << c.expected;
  }
  test::unsetEnv("XDG_DATA_HOME");
  if (oldHome) test::setEnv("HOME", savedHome);
}

// Each byte other than an ASCII letter or digit becomes one underscore, so a two-byte character
// gives two. Only the end of a long path is kept: of 120 letters the first 24 are dropped, leaving
// 36 of the 60 "a" and all 60 "b".
TEST(InstanceKey, KeepsLettersAndDigitsLowerCasedAndTheLast96) {
  const std::string letters120 = std::string(60, 'A') + std::string(60, 'b');
  struct Case {
    std::string instance;
    std::string key;
  } cases[] = {
      {"C:\\Apps\\Tool", "c__apps_tool"},
      {"D:\\Tools\\Web Tool 2", "d__tools_web_tool_2"},
      {"/opt/quill-mere.v2", "_opt_quill_mere_v2"},
      {"C:\\\xC3\xA9t\xC3\xA9", "c____t__"},  // every byte of a multi-byte character
      {letters120, std::string(36, 'a') + std::string(60, 'b')},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(instanceKey(c.instance), c.key) << c.instance;
}

// The clock is read before and after the call, so the id's value must lie between the two
// readings, both ends included.
TEST(NewVaultId, IsTheDecimalMillisecondsSince1970) {
  const std::int64_t before = platform::unixTimeMillis();
  const std::string id = newVaultId();
  const std::int64_t after = platform::unixTimeMillis();
  // Millisecond times have 13 digits from 2001 until 2286.
  ASSERT_EQ(id.size(), 13u);
  EXPECT_NE(id[0], '0');
  // Checked apart from the conversion below, because std::stoll stops quietly at the first
  // character that isn't a digit.
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
  const std::int64_t value = std::stoll(id);
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
}

// Dots, separators and colons are refused, so an accepted id can't name a parent folder or a
// drive. The last case gives its length of 3 explicitly: without it the string would end at the
// zero byte and be the acceptable id "a".
TEST(UsableWalletId, AcceptsOnlyLettersDigitsDashAndUnderscore) {
  struct Case {
    std::string id;
    bool usable;
  } cases[] = {
      {"1734512345678", true}, {"Wallet_2-b", true}, {"", false},       {"../x", false},
      {"a/b", false},          {"a\\b", false},      {"..", false},     {"a b", false},
      {"w\xC3\xA9", false},    {"x.json", false},    {"C:", false},     {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isUsableWalletId(c.id), c.usable) << c.id;
}

}  // namespace
}  // namespace quillmere
