// The settings file "ui.json": what a load takes from files of every shape, the exact form a
// save writes, and the stored name.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/json_file.h"
#include "platform/platform.h"
#include "site/secret.h"
#include "site/site_settings.h"
#include "test_support.h"

namespace quillmere {
namespace {

using test::readText;
using test::writeText;

// Puts back the value the variable had before, or removes the variable if it was unset, so nested
// uses must end in reverse order. Only the pointer to the name is kept, so the name has to outlive
// the object, as a string literal does.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before the variable changes, because a later change to the
    // environment may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    test::setEnv(name, value);
  }
  ~ScopedEnv() {
    if (old_)
      test::setEnv(name_, *old_);
    else
      test::unsetEnv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A data root and a config folder (for the password's key) of the test's own, and the
// process-wide settings reset around each test.
class SiteSettingsTest : public test::TempDataRoot {
 protected:
  // The base class goes first, since base() names a folder only after it has run. HOME is moved as
  // well as XDG_CONFIG_HOME, so that neither leads to the real user's files.
  void SetUp() override {
    TempDataRoot::SetUp();
    home_.emplace("HOME", base() + "/home");
    config_.emplace("XDG_CONFIG_HOME", base() + "/config");
    siteSettings() = {};
  }
  // The reverse order of SetUp matters. config_ remembers the XDG_CONFIG_HOME that TempDataRoot
  // had set, so resetting it after TempDataRoot::TearDown would leave the variable pointing into
  // the removed folder.
  void TearDown() override {
    siteSettings() = {};
    config_.reset();
    home_.reset();
    TempDataRoot::TearDown();
  }
  std::string settingsPath() const { return root() + "/payname/ui.json"; }

  // Optional, because the values depend on base() and so can only be built in SetUp.
  std::optional<ScopedEnv> home_;
  std::optional<ScopedEnv> config_;
};

TEST_F(SiteSettingsTest, NoFileLeavesEverythingEmpty) {
  // Starting from stale values shows that a load without a file clears the settings rather than
  // leaving them alone.
  siteSettings() = {"stale.test", "stale", "stale"};
  loadSiteSettings();
  EXPECT_EQ(siteSettings().site, "");
  EXPECT_EQ(siteSettings().user, "");
  EXPECT_EQ(siteSettings().pass, "");
  EXPECT_EQ(loadStoredAlias(), "");
}

// The expected order of reading is site, user, pass, whatever the order in the file. With "user":5
// the site stays but a good pass is not taken, and with "site":5 all three end up empty. A member
// that is merely missing does not stop the load: {"user":"ann"} still yields the user.
TEST_F(SiteSettingsTest, LoadKeepsWhatWasReadBeforeTheFirstBadMember) {
  // Sealed here rather than written as a constant, because the key lives in this test's own config
  // folder and a blob sealed elsewhere would not open.
  const std::string pass = protectSecret("abcdEFGH1234");
  ASSERT_NE(pass, "");
  struct Case {
    std::string text;
    std::string site, user, pass;
  } cases[] = {
      {R"({"alias":"Bob","pass":")" + pass + R"(","site":"shop.test","user":"ann"})", "shop.test",
       "ann", "abcdEFGH1234"},
      {R"({"site":5,"user":"ann","pass":")" + pass + "\"}", "", "", ""},
      {R"({"site":"shop.test","user":5,"pass":")" + pass + "\"}", "shop.test", "", ""},
      {R"({"site":"shop.test","user":"ann","pass":5})", "shop.test", "ann", ""},
      {R"({"site":"shop.test","user":"ann","pass":"bm90IGEgYmxvYg=="})", "shop.test", "ann", ""},
      {R"({"site":"shop.test","user":"ann","pass":""})", "shop.test", "ann", ""},
      {R"({"user":"ann"})", "", "ann", ""},
      // Other members are ignored, and so is whatever follows the first value.
      {R"({"site":"shop.test","theme":[1,2],"alias":7} {"user":"x"} tail)", "shop.test", "", ""},
      {R"(["shop.test"])", "", "", ""},
      {R"({"site":"shop.test")", "", "", ""},
      {"", "", "", ""},
      {R"({"site":"shop.test","user":"ann","theme":)" + test::nestedArrays(test::HostileNesting) +
           "}",
       "", "", ""},
  };
  for (const Case& c : cases) {
    writeText(settingsPath(), c.text);
    siteSettings() = {"stale.test", "stale", "stale"};
    // The small stack makes a parser that recurses once per nesting level overflow on the deeply
    // nested case, where a large main stack might hide it.
    test::onSmallStack(loadSiteSettings);
    EXPECT_EQ(siteSettings().site, c.site) << c.text;
    EXPECT_EQ(siteSettings().user, c.user) << c.text;
    EXPECT_EQ(std::string_view(siteSettings().pass), c.pass) << c.text;
  }
}

TEST_F(SiteSettingsTest, SaveRewritesTheWholeFileInKeyOrderWithoutALineEnd) {
  // The old file has a member the program does not know and another site. The comparison of the
  // whole text below fails if either survives the save.
  writeText(settingsPath(), R"({"theme":"dark","site":"old.test"})");
  siteSettings() = {"Shop.Test/Blog", "Jos\xC3\xA9", "abcdEFGH1234"};
  // The alias is expected back without the surrounding blanks and line end, but with its capitals.
  ASSERT_TRUE(saveSiteSettings(" \t Bob.Smith \r\n"));

  const std::string text = readText(settingsPath());
  const Json file = parseJson(text);
  ASSERT_TRUE(file.is_object()) << text;
  ASSERT_TRUE(file["pass"].is_string());
  // Sealing the same password twice gives different text, so the sealed value is taken from the
  // file and put into the expected text. Its own correctness is checked by opening it.
  const std::string pass = file["pass"].get<std::string>();
  EXPECT_EQ(text.find("abcdEFGH1234"), std::string::npos);
  EXPECT_EQ(unprotectSecret(pass), "abcdEFGH1234");
  EXPECT_EQ(text, test::asTextFile("{\n  \"alias\": \"Bob.Smith\",\n  \"pass\": \"" + pass +
                                   "\",\n  \"site\": \"Shop.Test/Blog\",\n  \"user\": \"Jos\xC3\xA9\"\n}"));

  EXPECT_TRUE(test::hasOwnerOnlyMode(settingsPath()));
  EXPECT_FALSE(test::exists(platform::temporaryPathFor(settingsPath())));

  // Emptied first, so that the values compared below can only have come from the file.
  siteSettings() = {};
  loadSiteSettings();
  EXPECT_EQ(siteSettings().site, "Shop.Test/Blog");
  EXPECT_EQ(siteSettings().user, "Jos\xC3\xA9");
  EXPECT_EQ(siteSettings().pass, "abcdEFGH1234");
  EXPECT_EQ(loadStoredAlias(), "Bob.Smith");
}

TEST_F(SiteSettingsTest, AnEmptyOrUnsealablePasswordIsSavedAsAnEmptyPass) {
  siteSettings() = {"shop.test", "ann", ""};
  ASSERT_TRUE(saveSiteSettings("bob"));
  EXPECT_EQ(parseJson(readText(settingsPath()))["pass"], "");

  // A key folder that cannot be made: sealing fails, and the rest is saved all the same.
  // Windows seals with DPAPI, which has no key folder to spoil.
  if (test::isWindowsBuild()) return;
  // An ordinary file stands where the config folder should be, so no key folder can be created
  // beneath it.
  writeText(base() + "/not-a-folder", "");
  // Shadows the fixture's value only until the test body ends, which is before TearDown resets
  // config_.
  ScopedEnv config("XDG_CONFIG_HOME", base() + "/not-a-folder");
  siteSettings().pass = "abcdEFGH1234";
  ASSERT_TRUE(saveSiteSettings("bob"));
  const Json file = parseJson(readText(settingsPath()));
  EXPECT_EQ(file["pass"], "");
  EXPECT_EQ(file["site"], "shop.test");
}

// The alias is read apart from the other settings: one that is not a string gives an empty result,
// and so does a file cut short or nested too deeply, even though "bob" can be seen in its text.
TEST_F(SiteSettingsTest, StoredAliasIsTheStringMemberOrEmpty) {
  struct Case {
    std::optional<std::string> text;  // none: no file
    const char* alias;
  } cases[] = {
      {std::nullopt, ""},
      {R"({"alias":"MiXed.Case"})", "MiXed.Case"},
      {R"({"alias":7,"site":"shop.test"})", ""},
      {R"({"site":"shop.test"})", ""},
      {R"(["alias"])", ""},
      {R"({"alias":"bob")", ""},
      {R"({"alias":"bob","x":)" + test::nestedArrays(test::HostileNesting) + "}", ""},
  };
  for (const Case& c : cases) {
    // Removes the file of the previous case, or the case without a file would read that one.
    std::remove(settingsPath().c_str());
    if (c.text) writeText(settingsPath(), *c.text);
    test::onSmallStack([&] {
      // The text is cut to 40 characters so that a failure of the nested case does not print all
      // its brackets.
      EXPECT_EQ(loadStoredAlias(), c.alias) << c.text.value_or("(no file)").substr(0, 40);
    });
  }
}

}  // namespace
}  // namespace quillmere
