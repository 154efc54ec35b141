// Build numbers as the update check reads them off a product page.
#include <gtest/gtest.h>

#include <string>

#include "app/build_number.h"

namespace quillmere {
namespace {

// Pins the conversion between version text and whole build numbers counted in thousandths, and the
// choice of one build from a page's text. Parsing and page search both give -1 when there is no
// usable number, which keeps it apart from a real 0.
TEST(ParseBuildNumber, Table) {
  struct Case {
    const char* text;
    // The fraction is padded or cut to three digits: "1.2" gives 1200 and "0.0015" gives 1.
    // Parsing stops at a second dot or a letter after the dot, but text without a dot is refused.
    // 2147483647 is the largest 32-bit int, so "2147484.000" gives -1 instead of overflowing.
    int expected;
  } cases[] = {
      {"0.002", 2},   {"1.2", 1200},  {"1.23", 1230},       {"0.0015", 1}, {".5", 500},
      {"2.", 2000},   {"1.2.3", 1200}, {"12", -1},          {"", -1},      {"a.1", -1},
      {"1a.2", -1},   {".", 0},       {"1.x5", 1000},       {"2147483.647", 2147483647},
      {"2147484.000", -1},            {"99999999999999999999.1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(parseBuildNumber(c.text), c.expected) << c.text;
}

TEST(FormatBuild, ThreeDigitsAfterTheDot) {
  EXPECT_EQ(formatBuild(1), "0.001");
  EXPECT_EQ(formatBuild(1234), "1.234");
  EXPECT_EQ(formatBuild(20), "0.020");
  EXPECT_EQ(formatBuild(1500), "1.500");
}

TEST(PageBuild, Table) {
  struct Case {
    const char* name;
    std::string page;
    // "Version 12" has no dot, so it is passed over and the later 0.006 wins.
    int expected;
  } cases[] = {
      {"current build", "<p>Current build: 0.002</p>", 2},
      {"version only", "Version 0.001", 1},
      {"version overrides current build", "Current build 0.003 ... Version 0.002", 2},
      {"order on the page does not matter", "Version 0.002 ... Current build 0.003", 2},
      {"colon", "Version: 1.5", 1500},
      {"any mix of skipped characters", "Current build = :: 0.004", 4},
      {"lower case is not the keyword", "current build: 0.009 version 0.008", -1},
      {"a letter before the number", "Version v0.005", -1},
      {"the last valid one wins", "Version 0.004 Version 12 Version 0.006 Version x", 6},
      {"an invalid one keeps the earlier", "Version 0.007 Version 99", 7},
      {"keyword at the very end", "Version", -1},
      {"nothing", "", -1},
      {"tab is not skipped", "Version\t0.003", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(pageBuild(c.page), c.expected) << c.name;
}

TEST(VersionText, OwnVersionOrTheUpdateNotice) {
  EXPECT_EQ(versionText(false, "https://quillmere.example/"), "Version 0.001");
  EXPECT_EQ(versionText(true, "https://quillmere.example/"),
            "Update available, https://quillmere.example/");
  // The offer takes the build number itself, so 2 is shown as 0.002.
  EXPECT_EQ(updateOfferText(2), "Version 0.002 is on the shelf.\n\nOpen the page?");
}

}  // namespace
}  // namespace quillmere
