// A save interrupted at any moment never leaves a wallet file without its mnemonic.
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "core/json_file.h"
#include "test_support.h"
#include "test_wallets.h"

namespace quillmere {
namespace {

constexpr const char* Mnemonic = test::MnemonicB;

class WalletSaveKillTest : public test::TempDataRoot {};

// Starts a saving child, kills it at a varying moment and reads what is on disk. The wallet file
// is not rewritten between rounds, so each child starts from what the last one left.
TEST_F(WalletSaveKillTest, AKilledSaveLeavesTheOldFileOrTheNewOneWhole) {
  const std::string walletPath = root() + "/wallets/1734000000001/wallet.json";
  test::writeText(root() + "/wallets.json", R"({"wallets": [{"id": "1734000000001"}]})");
  test::writeText(walletPath, Json{{"mnemonic", Mnemonic}, {"recv", {0, 2}}}.dump());

  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> delayMicros(0, 3000);
  constexpr int Kills = 250;
  int killedWhileSaving = 0;
  for (int i = 0; i < Kills; ++i) {
    test::ChildProcess child = test::startProcess({QUILLMERE_SAVE_CHILD, "100000"}, true);
    ASSERT_GT(child.pid, 0);
    std::string line;
    ASSERT_TRUE(test::readLine(child, line));
    // Waiting for this line keeps the child's start-up time out of the delay, so the 0 to 3000
    // microseconds count from its report that it is saving.
    ASSERT_EQ(line, "saving");
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    test::killProcess(child);
    // The wait comes before the read, so the child is gone and cannot change the file while it is
    // checked.
    if (test::waitProcess(child) == test::KilledStatus) ++killedWhileSaving;

    const std::string text = test::readText(walletPath);
    const Json wallet = parseJson(text);
    ASSERT_TRUE(wallet.is_object()) << "kill " << i << " left: " << text.substr(0, 200);
    ASSERT_EQ(wallet.value("mnemonic", ""), Mnemonic) << "kill " << i;
  }
  // The kills must really have landed in the middle of the save loop.
  EXPECT_EQ(killedWhileSaving, Kills);
}

}  // namespace
}  // namespace quillmere
