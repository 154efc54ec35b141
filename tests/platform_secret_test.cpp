// The per-user protection as the settings store relies on it, whatever the scheme below it
// (DPAPI on Windows): a round trip of any bytes, and any damage to a sealed blob refused.
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace quillmere {
namespace {

using UserProtectionTest = test::TempDataRoot;

TEST_F(UserProtectionTest, AnyBytesComeBackAndNeverStandInTheBlob) {
  for (const std::string& plain :
       {std::string("x"), std::string("abcdEFGH1234ijklMNOP5678"), std::string("caf\xC3\xA9"),
        std::string("a\0b", 3), std::string(70000, 'p')}) {
    std::string sealed;
    ASSERT_TRUE(platform::protectForUser(plain, sealed)) << plain.size();
    // A short text can turn up in random bytes by chance; a long one cannot.
    if (plain.size() >= 8) {
      EXPECT_EQ(sealed.find(plain), std::string::npos) << plain.size();
    }
    SecretString opened = "left over";
    ASSERT_TRUE(platform::unprotectForUser(sealed, opened)) << plain.size();
    EXPECT_EQ(std::string_view(opened), plain);
  }
}

// Damage to the sealed text or its check, and a blob cut short or not a blob at all.
TEST_F(UserProtectionTest, ADamagedBlobIsRefusedAndYieldsNothing) {
  std::string sealed;
  ASSERT_TRUE(platform::protectForUser("abcdEFGH1234", sealed));
  auto flipped = [&](std::size_t at) {
    std::string copy = sealed;
    copy[at] = static_cast<char>(copy[at] ^ 0x01);
    return copy;
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"first byte", flipped(0)},
      {"last byte", flipped(sealed.size() - 1)},
      {"cut by one", sealed.substr(0, sealed.size() - 1)},
      {"cut to half", sealed.substr(0, sealed.size() / 2)},
      {"empty", ""},
      {"not a blob", "not a sealed blob at all"},
  };
  for (const auto& [what, blob] : cases) {
    SecretString opened = "left over";
    EXPECT_FALSE(platform::unprotectForUser(blob, opened)) << what;
    EXPECT_EQ(opened, "") << what;
  }
}

// Wine's DPAPI does not check every header byte of a blob (which key, its description), so not
// every flip is refused there; none may ever open to other bytes than were sealed.
TEST_F(UserProtectionTest, NoDamagedByteOpensToOtherBytes) {
  const std::string plain = "abcdEFGH1234";
  std::string sealed;
  ASSERT_TRUE(platform::protectForUser(plain, sealed));
  for (std::size_t at = 0; at < sealed.size(); ++at) {
    std::string damaged = sealed;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    SecretString opened = "left over";
    if (platform::unprotectForUser(damaged, opened))
      EXPECT_EQ(std::string_view(opened), plain) << "byte " << at;
    else
      EXPECT_EQ(opened, "") << "byte " << at;
  }
}

}  // namespace
}  // namespace quillmere
