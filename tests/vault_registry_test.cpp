// The wallet registry: reading anything, writing atomically, the move of an older
// single-wallet file, and display names.
#include <string>

#include "platform/platform.h"
#include "test_support.h"
#include "vault/data_root.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"

namespace quillmere {
namespace {

using test::exists;
using test::makeFolders;
using test::readText;
using test::writeText;

class VaultRegistryTest : public test::TempDataRoot {
 protected:
  std::string registryPath() const { return root() + "/wallets.json"; }
  std::string olderPath() const { return root() + "/orbisdale_kivo.json"; }
  // The registry functions expect their caller to hold the vault lock.
  void SetUp() override {
    TempDataRoot::SetUp();
    acquireVaultLock();
  }
  void TearDown() override {
    releaseVaultLock();
    TempDataRoot::TearDown();
  }
};

TEST_F(VaultRegistryTest, ReadsAnythingAsAnObjectWithAWalletsArrayAndLeavesTheFile) {
  struct Case {
    const char* text;  // nullptr: no file
    Json expected;
  } cases[] = {
      {nullptr, {{"wallets", Json::array()}}},
      {"[1, 2]", {{"wallets", Json::array()}}},
      {"42", {{"wallets", Json::array()}}},
      {"{\"wallets\": [", {{"wallets", Json::array()}}},
      {"", {{"wallets", Json::array()}}},
      {"{\"wallets\": {\"id\": \"1\"}}", {{"wallets", Json::array()}}},
      {"{\"active\": \"7\"}", {{"active", "7"}, {"wallets", Json::array()}}},
      {"{\"wallets\": [{\"id\": \"7\", \"name\": \"A\"}], \"kivo\": 1}",
       {{"kivo", 1}, {"wallets", {{{"id", "7"}, {"name", "A"}}}}}},
  };
  for (const Case& c : cases) {
    platform::removeFile(registryPath());
    if (c.text) writeText(registryPath(), c.text);
    EXPECT_EQ(readVaultRegistry(), c.expected) << (c.text ? c.text : "(no file)");
    if (c.text) EXPECT_EQ(readText(registryPath()), c.text);
    else EXPECT_FALSE(exists(registryPath()));
  }
}

TEST_F(VaultRegistryTest, ARegistryNestedPastAnyRealOneReadsEmptyAndIsNeverRewritten) {
  const std::string text = R"({"wallets": [{"id": "7", "name": "A", "x": )" +
                           test::nestedArrays(test::HostileNesting) + "}]}";
  writeText(registryPath(), text);
  // The lock is the thread's own: hand it over to the small-stack thread and take it back.
  releaseVaultLock();
  test::onSmallStack([&] {
    acquireVaultLock();
    EXPECT_EQ(readVaultRegistry(), Json({{"wallets", Json::array()}}));
    releaseVaultLock();
    setWalletName("7", "B");
  });
  acquireVaultLock();
  EXPECT_EQ(readText(registryPath()), text);
}

TEST_F(VaultRegistryTest, WritesIndentedInKeyOrderWithOneLineEndAndNoTemporaryFile) {
  Json registry = {{"wallets", {{{"name", "caf\xC3\xA9"}, {"id", "1"}}}}, {"active", "1"}};
  ASSERT_TRUE(writeVaultRegistry(registry));
  EXPECT_EQ(readText(registryPath()),
            test::asTextFile("{\n  \"active\": \"1\",\n  \"wallets\": [\n    {\n      \"id\": \"1\",\n"
                             "      \"name\": \"caf\xC3\xA9\"\n    }\n  ]\n}\n"));
  EXPECT_FALSE(exists(platform::temporaryPathFor(registryPath())));
}

TEST_F(VaultRegistryTest, AFailedWriteLeavesThePreviousRegistry) {
  const std::string previous = "{\"wallets\": [{\"id\": \"1\"}]}";
  writeText(registryPath(), previous);
  // The temporary file cannot be created where a folder stands.
  makeFolders(platform::temporaryPathFor(registryPath()));
  EXPECT_FALSE(writeVaultRegistry({{"wallets", Json::array()}}));
  EXPECT_EQ(readText(registryPath()), previous);
}

TEST_F(VaultRegistryTest, AFailedReplaceRemovesTheTemporaryFile) {
  // A folder in the registry's place cannot be replaced by a file.
  makeFolders(registryPath());
  EXPECT_FALSE(writeVaultRegistry({{"wallets", Json::array()}}));
  EXPECT_FALSE(exists(platform::temporaryPathFor(registryPath())));
  EXPECT_EQ(platform::pathKind(registryPath()), platform::PathKind::Folder);
}

TEST_F(VaultRegistryTest, MigrationMovesTheOlderWalletInAsWallet1) {
  const std::string wallet = "{\"mnemonic\": \"m\"}";
  writeText(olderPath(), wallet);
  migrateSingleWallet();
  EXPECT_FALSE(exists(olderPath()));
  Json registry = readVaultRegistry();
  ASSERT_EQ(registry["wallets"].size(), 1u);
  const std::string id = registry["wallets"][0]["id"];
  EXPECT_EQ(readText(root() + "/wallets/" + id + "/wallet.json"), wallet);
  EXPECT_EQ(readText(registryPath()),
            test::asTextFile("{\n  \"active\": \"" + id + "\",\n  \"wallets\": [\n    {\n      \"id\": \"" +
                             id + "\",\n      \"name\": \"Wallet 1\"\n    }\n  ]\n}\n"));
}

TEST_F(VaultRegistryTest, MigrationLeavesTheOlderWalletAloneWhenWalletsAreRegistered) {
  const std::string registry = "{\"wallets\": [{\"id\": \"5\", \"name\": \"Main\"}]}";
  writeText(registryPath(), registry);
  writeText(olderPath(), "{}");
  migrateSingleWallet();
  migrateSingleWallet();
  EXPECT_TRUE(exists(olderPath()));
  EXPECT_EQ(readText(registryPath()), registry);
  EXPECT_FALSE(exists(root() + "/wallets"));
}

TEST_F(VaultRegistryTest, MigrationWithoutAnOlderWalletChangesNothing) {
  migrateSingleWallet();
  EXPECT_FALSE(exists(registryPath()));
}

// A registry file that cannot be read must not be replaced by one that lists only the older
// wallet: that would drop every wallet Kivo had registered. Unlike the house registry's, a
// blank registry counts as damaged.
TEST_F(VaultRegistryTest, MigrationKeepsADamagedRegistryAndTheOlderWallet) {
  for (const char* damaged : {"{\"wallets\": [", "[]", "{\"wallets\": 3}", "", " \n"}) {
    writeText(registryPath(), damaged);
    writeText(olderPath(), "{}");
    migrateSingleWallet();
    EXPECT_EQ(readText(registryPath()), damaged);
    EXPECT_TRUE(exists(olderPath())) << damaged;
  }
}

// When the wallet file cannot be put in its new folder, no entry may point at an empty
// folder: the older file stays and the move is tried again at the next start.
TEST_F(VaultRegistryTest, MigrationThatCannotPlaceTheFileRegistersNothing) {
  writeText(olderPath(), "{\"mnemonic\": \"m\"}");
  writeText(root() + "/wallets", "a file where the wallets folder belongs");
  migrateSingleWallet();
  EXPECT_TRUE(exists(olderPath()));
  EXPECT_FALSE(exists(registryPath()));
}

TEST_F(VaultRegistryTest, SetWalletNameRenamesEveryMatchingEntryAndKeepsTheRest) {
  writeText(registryPath(),
            "{\"active\": \"1\", \"wallets\": [{\"id\": \"1\", \"name\": \"Wallet 1\", \"x\": true},"
            " 7, {\"id\": 1}, {\"id\": \"2\"}, {\"id\": \"1\"}], \"theme\": \"dark\"}");
  setWalletName("1", "alice");
  EXPECT_EQ(readVaultRegistry(),
            Json::parse(R"({"active": "1", "theme": "dark", "wallets": [
              {"id": "1", "name": "alice", "x": true}, 7, {"id": 1}, {"id": "2"},
              {"id": "1", "name": "alice"}]})"));
}

TEST_F(VaultRegistryTest, SetWalletNameForAnUnknownIdRewritesTheSameContent) {
  writeText(registryPath(), "{\"wallets\":[{\"id\":\"1\",\"name\":\"A\"}]}");
  setWalletName("9", "bob");
  EXPECT_EQ(readText(registryPath()),
            test::asTextFile(
                "{\n  \"wallets\": [\n    {\n      \"id\": \"1\",\n      \"name\": \"A\"\n    }\n  ]\n}\n"));
}

TEST_F(VaultRegistryTest, SetWalletNameIgnoresEmptyTextsAndDamagedRegistries) {
  const std::string registry = "{\"wallets\":[{\"id\":\"1\",\"name\":\"A\"}]}";
  writeText(registryPath(), registry);
  setWalletName("", "bob");
  setWalletName("1", "");
  EXPECT_EQ(readText(registryPath()), registry);
  writeText(registryPath(), "not json");
  setWalletName("1", "bob");
  EXPECT_EQ(readText(registryPath()), "not json");
}

}  // namespace
}  // namespace quillmere
