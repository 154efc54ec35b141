// Telling wallets that Kivo has locked from plain ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"
#include "wallet/sealed.h"

namespace quillmere {
namespace {

// Pins down how a locked wallet is recognised, first on a parsed document and then on a wallet
// path. The document tests feed isSealedDocument values built in memory, so they touch no disk.
// The path tests build a wallet folder under a temporary root, with or without a ".seal" companion
// beside wallet.json, and ask walletIsSealed about it. Either sign is enough: a companion seals a
// plain wallet, and the marker seals a wallet that has no companion.
constexpr const char* SealedText =
    R"({"ct": "00ff", "iter": 210000, "iv": "000102030405060708090a0b", "kdf": "pbkdf2-sha256",)"
    R"( "lock": "QV-LOCK1", "salt": "000102030405060708090a0b0c0d0e0f",)"
    R"( "tag": "000102030405060708090a0b0c0d0e0f"})";
constexpr const char* PlainText =
    R"({"mnemonic": "abandon abandon abandon abandon abandon abandon abandon abandon abandon)"
    R"( abandon abandon about", "recv": [0, 0, 0, 0, 0, 0]})";

// The marker counts only as a string equal to "QV-LOCK1" held by the "lock" member of a top-level
// object. Near misses, null and a failed parse must give false rather than throw.
TEST(SealedDocument, OnlyTheExactMarkerStringSeals) {
  struct Case {
    const char* why;
    Json value;
    bool sealed;
  };
  const Case cases[] = {
      {"full sealed document", parseJson(SealedText), true},
      {"marker alone", Json{{"lock", "QV-LOCK1"}}, true},
      {"lower case", Json{{"lock", "qv-lock1"}}, false},
      {"trailing space", Json{{"lock", "QV-LOCK1 "}}, false},
      {"number", Json{{"lock", 1}}, false},
      {"array holding the marker", Json{{"lock", Json::array({"QV-LOCK1"})}}, false},
      {"no lock member", parseJson(PlainText), false},
      {"the marker as the whole document", Json("QV-LOCK1"), false},
      {"array", Json::array({Json{{"lock", "QV-LOCK1"}}}), false},
      {"null", Json(), false},
      {"discarded parse", parseJson("{"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSealedDocument(c.value), c.sealed) << c.why;
}

class WalletIsSealed : public test::TempDataRoot {
 protected:
  std::string walletFile() const { return root() + "/wallets/1700000000000/wallet.json"; }
};

// A companion decides the answer whatever wallet.json holds, even when that file is absent.
// Without one, the text must parse as a whole: a sealed document followed by " x" is not sealed.
TEST_F(WalletIsSealed, LooksAtTheCompanionThenTheDocument) {
  enum class Companion { None, File, Folder };
  struct Case {
    const char* why;
    // No value means wallet.json is not created, while "" creates an empty file.
    std::optional<std::string> walletText;
    Companion companion;
    bool sealed;
  };
  const Case cases[] = {
      {"sealed document, no companion", SealedText, Companion::None, true},
      {"plain document with a companion file", PlainText, Companion::File, true},
      {"folder named like the companion", PlainText, Companion::Folder, true},
      {"companion without a wallet file", std::nullopt, Companion::File, true},
      {"plain document", PlainText, Companion::None, false},
      {"no wallet file", std::nullopt, Companion::None, false},
      {"not JSON", "QV-LOCK1", Companion::None, false},
      {"sealed document followed by text", std::string(SealedText) + " x", Companion::None, false},
      {"empty file", "", Companion::None, false},
      {"sealed document nested past any real one",
       R"({"lock": "QV-LOCK1", "x": )" + test::nestedArrays(test::HostileNesting) + "}",
       Companion::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string folder = root() + "/wallets/1700000000000";
    // Each case starts from an empty folder, otherwise a companion left by the case before would
    // make a plain wallet look sealed.
    std::filesystem::remove_all(folder);
    test::makeFolders(folder);
    if (c.walletText) test::writeText(walletFile(), *c.walletText);
    if (c.companion == Companion::File) test::writeText(walletFile() + ".seal", "");
    if (c.companion == Companion::Folder) test::makeFolders(walletFile() + ".seal");
    // The deeply nested case must return false without exhausting the stack, which a reader
    // recursing once per level could do.
    test::onSmallStack([&] { EXPECT_EQ(walletIsSealed(walletFile()), c.sealed); });
  }
}

TEST_F(WalletIsSealed, EmptyPathIsNotSealed) {
  // The empty path's companion would be ".seal" in the working folder.
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(base());
  // With this file in place, simply appending ".seal" to the empty path would find a companion and
  // answer true.
  test::writeText(base() + "/.seal", "");
  EXPECT_FALSE(walletIsSealed(""));
  // The working folder belongs to the whole process, so it is put back for later tests. EXPECT
  // above, unlike ASSERT, still reaches this line after a failure.
  std::filesystem::current_path(saved);
}

}  // namespace
}  // namespace quillmere
