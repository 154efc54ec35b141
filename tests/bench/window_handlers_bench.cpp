// What the window thread does in its handlers (the wallet-panel refresh, the name hint, the
// name restore, the connect starter's check) while the vault is under load: 1000 wallets in
// the registry, 1000 house labels, 1000 recorded names, Kivo holding the vault lock, and a
// connect worker holding the wallet mutex while it waits for that lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "app/shell_texts.h"
#include "bench_vault.h"
#include "core/json_file.h"
#include "paymail/payname_record.h"
#include "site/site_settings.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/data_root.h"
#include "vault/vault_lock.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"
#include "vault/wallet_view.h"

namespace {

using namespace quillmere;
using bench::writeFile;

std::string fakeKey(const char* prefix, int i) {
  char key[67];
  std::snprintf(key, sizeof key, "%s%064x", prefix, i);
  return key;
}

// The loaded vault, with the lock held by "Kivo" and a connect waiting for it.
class BusyVault {
 public:
  explicit BusyVault(benchmark::State& state) : folder_(state) {
    if (!folder_.ok()) return;
    const std::string root = dataRoot();
    Json wallets = Json::array();
    for (int i = 0; i < 1000; ++i) wallets.push_back({{"id", std::to_string(i)}, {"name", "w"}});
    writeFile(root + "/wallets.json", Json{{"wallets", wallets}}.dump(2));
    writeFile(root + "/wallets/7/wallet.json",
              Json{{"mnemonic", test::MnemonicA}, {"paymail", "alice"}}.dump());
    Json labels = Json::object();
    for (int i = 0; i < 1000; ++i)
      labels["label" + std::to_string(i)] = {{"pubkey", fakeKey("03", i)}};
    writeFile(root + "/orbisdale_paymail.json", Json{{"names", labels}}.dump(2));
    Json names = Json::array();
    for (int i = 0; i < 1000; ++i)
      names.push_back({{"paymail", "n" + std::to_string(i) + "@shop.test"},
                       {"pubkey", i % 100 == 0 ? std::string(test::IdentityA) : fakeKey("02", i)},
                       {"address", std::string(test::PaymentAddressA0)}});
    writeFile(root + "/payname/payname.json", Json{{"names", names}}.dump(2));
    siteSettings() = {"https://shop.test", "ann", "pw"};
    saveSiteSettings("shop");
    initAppBinding("/opt/quillmere", "Quillmere");
    bindWallet("7");
    if (loadBoundWallet().status != WalletLoad::Connected) {
      state.SkipWithError("wallet did not load");
      return;
    }
    kivo_ = std::make_unique<VaultLockGuard>();
    connect_ = std::async(std::launch::async, [] { return connectWallet({}); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (walletMutex().try_lock()) {
      walletMutex().unlock();
      if (std::chrono::steady_clock::now() > giveUp) {
        state.SkipWithError("the connect never took the wallet mutex");
        return;
      }
    }
  }
  ~BusyVault() {
    kivo_.reset();
    if (connect_.valid()) connect_.wait();
    {
      std::lock_guard lock(walletMutex());
      unloadWallet();
      publishWalletView();
    }
  }

 private:
  bench::TempLocalAppData folder_;
  std::future<ConnectResult> connect_;
  std::unique_ptr<VaultLockGuard> kivo_;
};

// The wallet-panel refresh, the name-hint refresh and the name restore, as the handlers of
// JobDoneMessage and ConnectDoneMessage run them.
void BM_WindowRefreshesUnderLoad(benchmark::State& state) {
  BusyVault vault(state);
  for (auto _ : state) {
    const WalletView view = walletView();
    const std::string kept = paynamesOf(view.identity_pubkey, view.payment_address);
    benchmark::DoNotOptimize(walletPanelTexts(view, kept));
    benchmark::DoNotOptimize(nameHintText(" Shop ", siteSettings().site));
    benchmark::DoNotOptimize(restoredName(loadStoredAlias(), kept));
  }
}
BENCHMARK(BM_WindowRefreshesUnderLoad)->Unit(benchmark::kMillisecond);

// What the connect starter asks before it starts a worker.
void BM_ConnectStarterCheckUnderLoad(benchmark::State& state) {
  BusyVault vault(state);
  for (auto _ : state) benchmark::DoNotOptimize(walletView().connected);
}
BENCHMARK(BM_ConnectStarterCheckUnderLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
