// Loading the bound wallet from its file, and one load of the loaded wallet (the house paymail
// and the rest of what the work reads) in a vault whose house registry holds 1000 labels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "bench_vault.h"
#include "core/json_file.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/data_root.h"
#include "vault/wallet_access.h"
#include "vault/wallet_file.h"
#include "vault/wallet_mutex.h"

namespace {

using namespace quillmere;
using bench::writeFile;

// A vault of one bound mnemonic wallet; with labels > 0 a house registry of that many
// labels, the last of which belongs to the wallet's identity.
class BoundVault {
 public:
  BoundVault(benchmark::State& state, int labels) : folder_(state) {
    if (!folder_.ok()) return;
    const std::string root = dataRoot();
    writeFile(root + "/wallets.json", R"({"wallets": [{"id": "1", "name": "Wallet 1"}]})");
    writeFile(root + "/wallets/1/wallet.json",
              Json{{"mnemonic", test::MnemonicA}, {"recv", {0, 3, 0, 0, 0, 1}}}.dump());
    if (labels > 0) {
      Json names = Json::object();
      for (int i = 0; i < labels; ++i) {
        char key[67];
        std::snprintf(key, sizeof key, "03%064x", i);
        names["label" + std::to_string(i)] = {{"pubkey", i == labels - 1 ? test::IdentityA : key}};
      }
      writeFile(root + "/orbisdale_paymail.json", Json{{"names", names}}.dump(2));
    }
    initAppBinding("/opt/quillmere", "Quillmere");
  }
  ~BoundVault() {
    std::lock_guard lock(walletMutex());
    unloadWallet();
  }

 private:
  bench::TempLocalAppData folder_;
};

void BM_LoadWalletCold(benchmark::State& state) {
  BoundVault vault(state, 0);
  std::lock_guard lock(walletMutex());
  for (auto _ : state) {
    unloadWallet();
    if (!loadWallet()) state.SkipWithError("wallet did not load");
  }
}
BENCHMARK(BM_LoadWalletCold)->Unit(benchmark::kMillisecond);

void BM_HousePaymail1000Labels(benchmark::State& state) {
  BoundVault vault(state, 1000);
  if (loadBoundWallet().view.house_paymail.empty()) state.SkipWithError("no house paymail");
  for (auto _ : state) benchmark::DoNotOptimize(loadBoundWallet().view.house_paymail);
}
BENCHMARK(BM_HousePaymail1000Labels)->Unit(benchmark::kMicrosecond);

}  // namespace
