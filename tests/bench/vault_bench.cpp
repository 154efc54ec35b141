// Reading the wallet registry of a large vault.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_vault.h"
#include "vault/data_root.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"

namespace {

using namespace quillmere;

// Times one locked read and parse of a registry of 1000 wallets, written once before the loop into
// a temporary folder.
void BM_ReadVaultRegistry1000Wallets(benchmark::State& state) {
  namespace fs = std::filesystem;
  bench::TempLocalAppData folder(state);
  if (!folder.ok()) return;
  // The ids count up from 1700000000000, so "active" names the first wallet.
  Json registry = {{"active", "1700000000000"}, {"wallets", Json::array()}};
  for (int i = 0; i < 1000; ++i) {
    registry["wallets"].push_back(
        {{"id", std::to_string(1700000000000LL + i)}, {"name", "wallet" + std::to_string(i)}});
  }
  {
    // The inner block frees the lock before the loop takes it. Each timed pass includes locking
    // and unlocking.
    VaultLockGuard guard;
    writeVaultRegistry(registry);
  }
  for (auto _ : state) {
    VaultLockGuard guard;
    Json read = readVaultRegistry();
    benchmark::DoNotOptimize(read);
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(dataRoot() + "/wallets.json"));
}
BENCHMARK(BM_ReadVaultRegistry1000Wallets)->Unit(benchmark::kMicrosecond);

}  // namespace
