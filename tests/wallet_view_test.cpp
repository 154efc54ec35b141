// The window's copy of the wallet: it follows loads, connects and unbinds, it answers at once
// while a worker holds the wallet mutex waiting for the vault lock, and reading the house
// paymail no longer rewrites the vault's files; an unbind never waits for a load that waits
// for Kivo.
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/json_file.h"
#include "platform/platform.h"
#include "quillmere/build_config.h"
#include "test_support.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/vault_lock.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"
#include "vault/wallet_view.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

int kivoSim(std::vector<std::string> args) {
  args.insert(args.begin(), QUILLMERE_KIVO_SIM);
  test::ChildProcess sim = test::startProcess(args);
  return test::waitProcess(sim);
}

class WalletViewTest : public test::WalletTest {
 protected:
  void SetUp() override {
    test::WalletTest::SetUp();
    std::lock_guard lock(walletMutex());
    publishWalletView();  // the fixture unloads without telling the copy
  }
  // One wallet "A" with the house label alice, bound at start-up as the vault's only wallet.
  void aliceVault() {
    ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicA, "--id", "A", "--paymail", "alice"}),
              0);
    initAppBinding("/opt/quillmere", "Quillmere");
  }
};

std::string alice() { return "alice@" + std::string(HouseDomain); }

TEST_F(WalletViewTest, TheCopyFollowsTheFirstLoadAConnectAndAnUnbind) {
  aliceVault();
  WalletView view = walletView();
  EXPECT_FALSE(view.connected);  // bound, but nothing has loaded the wallet yet
  EXPECT_EQ(view.payment_address, "");

  ASSERT_EQ(loadBoundWallet().status, WalletLoad::Connected);
  view = walletView();
  EXPECT_TRUE(view.connected);
  EXPECT_EQ(view.payment_address, test::PaymentAddressA0);
  EXPECT_EQ(view.identity_pubkey, test::IdentityA);
  EXPECT_EQ(view.house_paymail, alice());

  unbindWallet();
  view = walletView();
  EXPECT_FALSE(view.connected);
  EXPECT_EQ(view.payment_address, "");
  EXPECT_EQ(view.identity_pubkey, "");
  EXPECT_EQ(view.house_paymail, "");

  // A connect that finds the wallet bound again republishes it.
  bindWallet("A");
  ASSERT_EQ(connectWallet({10ms, 1}).status, ConnectStatus::Connected);
  EXPECT_EQ(walletView().house_paymail, alice());
  EXPECT_TRUE(walletView().connected);
}

TEST_F(WalletViewTest, AKeyOnlyWalletIsShownButNotConnected) {
  ASSERT_EQ(kivoSim({"create", "--priv", test::PaymentPrivA0, "--id", "C"}), 0);
  initAppBinding("/opt/quillmere", "Quillmere");
  ASSERT_EQ(loadBoundWallet().status, WalletLoad::KeyOnly);
  const WalletView view = walletView();
  EXPECT_FALSE(view.connected);
  EXPECT_EQ(view.payment_address, test::PaymentAddressA0);
  EXPECT_EQ(view.identity_pubkey, test::PaymentPubA0);
}

TEST_F(WalletViewTest, TheCopyAnswersWhileAConnectHoldsTheWalletMutexWaitingForTheVaultLock) {
  aliceVault();
  ASSERT_EQ(loadBoundWallet().status, WalletLoad::Connected);

  // Kivo (here: this thread) holds the vault lock; the connect renames the wallet in the
  // vault registry, so it waits for the lock with the wallet mutex held.
  // Declared first so that, should an assertion end the test early, the lock is given back
  // before the futures wait for their threads.
  std::future<ConnectResult> connect;
  std::future<WalletView> window;
  auto vaultHeld = std::make_unique<VaultLockGuard>();
  connect = std::async(std::launch::async, [] { return connectWallet({10ms, 1}); });
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (walletMutex().try_lock()) {
    walletMutex().unlock();
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the connect never took the wallet mutex";
    std::this_thread::yield();
  }

  // The window's side, from a thread of its own so that a wait shows as a failure, not a hang.
  window = std::async(std::launch::async, [] { return walletView(); });
  ASSERT_EQ(window.wait_for(5s), std::future_status::ready) << "the window waited";
  const WalletView view = window.get();
  EXPECT_TRUE(view.connected);
  EXPECT_EQ(view.house_paymail, alice());
  EXPECT_EQ(connect.wait_for(0ms), std::future_status::timeout);  // still waiting for Kivo

  vaultHeld.reset();
  EXPECT_EQ(connect.get().status, ConnectStatus::Connected);
}

TEST_F(WalletViewTest, UnbindReturnsAtOnceWhileTheStartUpLoadWaitsForTheVaultLock) {
  aliceVault();

  // Kivo (here: this thread) holds the vault lock; the start-up load settles the house label
  // in the vault registry, so it waits for the lock with the wallet mutex held. Declared
  // first so that an assertion ending the test early gives the lock back before the futures
  // wait for their threads.
  std::future<WalletRead> load;
  std::future<void> unbind;
  auto vaultHeld = std::make_unique<VaultLockGuard>();
  load = std::async(std::launch::async, [] { return loadBoundWallet(); });
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (walletMutex().try_lock()) {
    walletMutex().unlock();
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the load never took the wallet mutex";
    std::this_thread::yield();
  }

  // The window's side, from a thread of its own so that a wait shows as a failure, not a
  // hang. Kivo keeps the lock for as long as the test likes; prompt means well within it.
  unbind = std::async(std::launch::async, [] { return unbindWallet(); });
  ASSERT_EQ(unbind.wait_for(3s), std::future_status::ready) << "Unbind waited for the load";
  unbind.get();
  EXPECT_EQ(load.wait_for(0ms), std::future_status::timeout);  // still waiting for Kivo

  // Once Kivo lets go the load ends, and ends unbound: the wallet it loaded is given up.
  vaultHeld.reset();
  load.get();
  const WalletView view = walletView();
  EXPECT_FALSE(view.connected);
  EXPECT_EQ(view.payment_address, "");
  EXPECT_EQ(view.house_paymail, "");
  EXPECT_EQ(boundWalletId(), "");
  EXPECT_EQ(bindFileWalletId(), "");
  EXPECT_EQ(loadBoundWallet().status, WalletLoad::Unbound);
}

TEST_F(WalletViewTest, AskingAgainForTheHousePaymailWritesNoVaultFile) {
  test::writeText(root() + "/orbisdale_paymail.json",
                  Json{{"names", {{"bob", {{"pubkey", test::IdentityB}}}}}}.dump());
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicB, "--id", "B"}), 0);
  initAppBinding("/opt/quillmere", "Quillmere");
  // the load settles the label
  ASSERT_EQ(loadBoundWallet().view.house_paymail, "bob@" + std::string(HouseDomain));
  EXPECT_EQ(walletView().house_paymail, "bob@" + std::string(HouseDomain));

  const std::string registry = root() + "/orbisdale_paymail.json";
  const std::string wallets = root() + "/wallets.json";
  ASSERT_TRUE(platform::removeFile(registry));
  const std::string walletsBefore = test::readText(wallets);
  for (int i = 0; i < 3; ++i) {
    const WalletRead wallet = loadBoundWallet();
    EXPECT_EQ(wallet.view.house_paymail, "bob@" + std::string(HouseDomain));
    EXPECT_EQ(wallet.status, WalletLoad::Connected);
    EXPECT_EQ(wallet.view.payment_address, test::PaymentAddressB0);
  }
  EXPECT_FALSE(test::exists(registry));
  EXPECT_EQ(test::readText(wallets), walletsBefore);
}

}  // namespace
}  // namespace quillmere
