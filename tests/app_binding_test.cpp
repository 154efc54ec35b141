// Binding this installed copy to a wallet at start-up, and the bind file.
#include <string>

#include "platform/platform.h"
#include "test_support.h"
#include "vault/app_binding.h"
#include "vault/data_root.h"

namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

// Lays out a registry, a bind file or an older wallet under root(), runs initAppBinding, and
// compares the id held in appBinding() with the one on disk. Input files have to be in place
// before initAppBinding, which reads them when it is called. The instance path selects the bind
// file: lower-cased, with the colon and each backslash turned into "_", so Instance gives the
// default key c__apps_quillmere. Later tests call bindWallet and clearBinding directly and check
// memory and file separately, because the two can differ when the disk refuses.
class AppBindingTest : public test::UnboundTest {
 protected:
  std::string bindPath(const std::string& key = "c__apps_quillmere") const {
    return root() + "/binds/" + key + ".json";
  }
  void writeRegistry(const std::string& text) { writeText(root() + "/wallets.json", text); }
  static constexpr const char* Instance = "C:\\Apps\\Quillmere";
};

TEST_F(AppBindingTest, BindsTheOnlyWalletAndWritesTheBindFile) {
  writeRegistry(R"({"wallets": [{"id": "1734000000001", "name": "Main"}]})");
  initAppBinding(Instance, "Quillmere");
  EXPECT_EQ(appBinding().bound_wallet_id, "1734000000001");
  // The whole text is compared, so the member order, the two-space indent and the doubled
  // backslashes of the JSON path are all fixed here.
  EXPECT_EQ(readText(bindPath()),
            test::asTextFile("{\n  \"app\": \"Quillmere\",\n  \"instance\": \"C:\\\\Apps\\\\Quillmere\",\n"
                             "  \"wallet_id\": \"1734000000001\"\n}"));
  EXPECT_EQ(bindFileWalletId(), "1734000000001");
  EXPECT_EQ(boundWalletFile(), root() + "/wallets/1734000000001/wallet.json");
}

TEST_F(AppBindingTest, BindsNothingWhenTheVaultHasNoneOrSeveralOrUnusableWallets) {
  const char* registries[] = {
      R"({"wallets": []})",
      R"({"wallets": [{"id": "1"}, {"id": "2"}]})",
      R"({"wallets": [{"id": "../x"}]})",
      R"({"wallets": [{"id": 1}]})",
      R"({"wallets": ["1"]})",
      R"({"wallets": [{"name": "no id"}]})",
  };
  // The cases share one vault folder, so the missing bind file also shows that no earlier case
  // left one behind.
  for (const char* registry : registries) {
    writeRegistry(registry);
    initAppBinding(Instance, "Quillmere");
    EXPECT_EQ(appBinding().bound_wallet_id, "") << registry;
    EXPECT_FALSE(exists(bindPath())) << registry;
    EXPECT_EQ(boundWalletFile(), "");
  }
}

TEST_F(AppBindingTest, TheBindFileWinsOverTheOnlyWallet) {
  writeRegistry(R"({"wallets": [{"id": "1"}]})");
  writeText(bindPath(), R"({"app": "Quillmere", "wallet_id": "2"})");
  initAppBinding(Instance, "Quillmere");
  EXPECT_EQ(appBinding().bound_wallet_id, "2");
  // Id "2" is not in the registry and still wins. The one-line layout without "instance" would
  // change if the file were written again, so equal text means it was left alone.
  EXPECT_EQ(readText(bindPath()), R"({"app": "Quillmere", "wallet_id": "2"})");
}

TEST_F(AppBindingTest, ADamagedBindFileCountsAsNoBindingAndIsRewritten) {
  const std::string damaged[] = {
      "{\"wallet_id\": ",
      "[\"1\"]",
      R"({"wallet_id": 2})",
      R"({"wallet_id": "../../etc"})",
      R"({"app": "Quillmere"})",
      "",
      R"({"wallet_id": "2", "x": )" + test::nestedArrays(test::HostileNesting) + "}"};
  for (const std::string& text : damaged) {
    writeText(bindPath(), text);
    // Checked before initAppBinding: reading a damaged file gives an empty id. Each round damages
    // anew the file that the round before had repaired to "7".
    EXPECT_EQ(bindFileWalletId(), "") << text;
    writeRegistry(R"({"wallets": [{"id": "7"}]})");
    initAppBinding(Instance, "Quillmere");
    EXPECT_EQ(appBinding().bound_wallet_id, "7") << text;
    EXPECT_EQ(bindFileWalletId(), "7") << text;
  }
}

TEST_F(AppBindingTest, TwoInstalledCopiesKeepSeparateBindings) {
  // With two wallets nothing is bound automatically, so each copy needs its own bindWallet call.
  writeRegistry(R"({"wallets": [{"id": "1"}, {"id": "2"}]})");
  initAppBinding("C:\\A", "Quillmere");
  bindWallet("1");
  initAppBinding("D:\\B", "Quillmere");
  bindWallet("2");
  EXPECT_EQ(readText(bindPath("c__a")).find("\"wallet_id\": \"1\"") != std::string::npos, true);
  EXPECT_EQ(readText(bindPath("d__b")).find("\"wallet_id\": \"2\"") != std::string::npos, true);
  // Going back to the first copy must bring "1" from its own file, not the "2" bound last.
  initAppBinding("C:\\A", "Quillmere");
  EXPECT_EQ(appBinding().bound_wallet_id, "1");
}

TEST_F(AppBindingTest, StartUpMovesAnOlderWalletInAndBindsIt) {
  writeText(root() + "/orbisdale_kivo.json", R"({"mnemonic": "m"})");
  initAppBinding(Instance, "Quillmere");
  const std::string id = appBinding().bound_wallet_id;
  // ASSERT, since without an id boundWalletFile() is empty and the checks below would mean
  // nothing.
  ASSERT_EQ(id.size(), 13u);
  EXPECT_EQ(bindFileWalletId(), id);
  EXPECT_EQ(readText(boundWalletFile()), R"({"mnemonic": "m"})");
}

TEST_F(AppBindingTest, BindWalletIgnoresEmptyAndUnusableIds) {
  initAppBinding(Instance, "Quillmere");
  EXPECT_FALSE(bindWallet(""));
  EXPECT_FALSE(bindWallet("../x"));
  EXPECT_EQ(appBinding().bound_wallet_id, "");
  EXPECT_FALSE(exists(bindPath()));
  // A well-formed id is enough: no registry was written here that lists "42".
  EXPECT_TRUE(bindWallet("42"));
  EXPECT_EQ(bindFileWalletId(), "42");
}

// A bind file that cannot be written, or one that cannot be deleted, would let the next start
// bind otherwise than the user chose: both are reported.
TEST_F(AppBindingTest, ABindFileThatCannotBeWrittenOrDeletedIsReported) {
  initAppBinding(Instance, "Quillmere");
  // A folder standing where the temporary file should go makes the write fail.
  test::makeFolders(platform::temporaryPathFor(bindPath()));
  EXPECT_FALSE(bindWallet("42"));
  // The choice still holds in memory for this run, although false was returned and no bind file
  // exists.
  EXPECT_EQ(appBinding().bound_wallet_id, "42");
  EXPECT_FALSE(exists(bindPath()));
  EXPECT_TRUE(clearBinding());  // nothing there to delete

  // A folder with something in it at the bind path cannot be deleted as a file.
  test::makeFolders(bindPath() + "/inside");
  EXPECT_FALSE(clearBinding());
  // Memory is cleared even when the deletion fails.
  EXPECT_EQ(appBinding().bound_wallet_id, "");
  EXPECT_TRUE(exists(bindPath() + "/inside"));
}

}  // namespace
}  // namespace quillmere
