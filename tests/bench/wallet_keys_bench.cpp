// Deriving a wallet's keys from its mnemonic: the first load of a wallet (seed included) and
// every later derivation (seed and master from the cache).
#include <benchmark/benchmark.h>

#include "test_wallets.h"
#include "wallet/wallet_keys.h"

namespace {

using namespace quillmere;

const std::string Mnemonic = test::MnemonicB;

void BM_DeriveWalletKeysCold(benchmark::State& state) {
  for (auto _ : state) {
    KeyCache cache;
    WalletKeys keys;
    if (!deriveWalletKeys(Mnemonic, cache, 3, 2, 3, keys)) state.SkipWithError("derivation failed");
    benchmark::DoNotOptimize(keys);
    wipeWalletKeys(keys);
    wipeKeyCache(cache);
  }
}
BENCHMARK(BM_DeriveWalletKeysCold)->Unit(benchmark::kMicrosecond);

void BM_DeriveWalletKeysWarm(benchmark::State& state) {
  KeyCache cache;
  WalletKeys keys;
  if (!deriveWalletKeys(Mnemonic, cache, 3, 2, 3, keys)) state.SkipWithError("derivation failed");
  for (auto _ : state) {
    if (!deriveWalletKeys(Mnemonic, cache, 3, 2, 3, keys)) state.SkipWithError("derivation failed");
    benchmark::DoNotOptimize(keys);
  }
  wipeWalletKeys(keys);
  wipeKeyCache(cache);
}
BENCHMARK(BM_DeriveWalletKeysWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
