// Lookups and claims in a house registry of 1000 labels. Every operation reads and parses
// the whole file, and a claim also rewrites it, so these figures are per-call file costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_vault.h"
#include "vault/data_root.h"
#include "vault/house_registry.h"

namespace {

using namespace quillmere;

constexpr int Labels = 1000;

std::string keyOf(int identity) {
  char hex[67];
  std::snprintf(hex, sizeof hex, "02%064x", identity);
  return hex;
}

// 500 identities holding two labels each, with the members a wallet's entry usually has.
// The measured identity is the owner of the last two labels; "self" is someone else's.
class HouseVault {
 public:
  explicit HouseVault(benchmark::State& state) : folder_(state) {
    if (!folder_.ok()) return;
    HouseRegistry registry;
    Json& names = registry.document["names"];
    for (int i = 0; i < Labels; ++i) {
      char label[16];
      std::snprintf(label, sizeof label, "label%04d", i);
      names[label] = {{"pubkey", keyOf(i / 2)},
                      {"address", "1PayAddressPayAddressPayAddr" + std::to_string(i)},
                      {"avatar", "https://avatars.example/" + std::to_string(i / 2) + ".png"},
                      {"ordAddress", "1OrdAddressOrdAddressOrdAddr" + std::to_string(i)}};
    }
    registry.document["self"] = "label0000";
    if (!saveHouseRegistry(registry)) state.SkipWithError("registry not written");
  }
  HouseVault(const HouseVault&) = delete;
  HouseVault& operator=(const HouseVault&) = delete;

  static std::string identity() { return keyOf(Labels / 2 - 1); }
  void report(benchmark::State& state) const {
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(houseRegistryPath()));
  }

 private:
  bench::TempLocalAppData folder_;
};

void BM_LabelForIdentityBySelf1000Labels(benchmark::State& state) {
  HouseVault vault(state);
  const std::string key = keyOf(0);
  for (auto _ : state) benchmark::DoNotOptimize(labelForIdentity(key));
  vault.report(state);
}
BENCHMARK(BM_LabelForIdentityBySelf1000Labels)->Unit(benchmark::kMicrosecond);

void BM_LabelForIdentityByScan1000Labels(benchmark::State& state) {
  HouseVault vault(state);
  const std::string key = HouseVault::identity();
  for (auto _ : state) benchmark::DoNotOptimize(labelForIdentity(key));
  vault.report(state);
}
BENCHMARK(BM_LabelForIdentityByScan1000Labels)->Unit(benchmark::kMicrosecond);

// The claim that every connect and every house paymail lookup makes: an identity claiming
// the label it already owns, so the file keeps its size from one iteration to the next.
void BM_ClaimOwnLabel1000Labels(benchmark::State& state) {
  HouseVault vault(state);
  const std::string key = HouseVault::identity();
  for (auto _ : state)
    benchmark::DoNotOptimize(claimHouseLabel("label0999", key, "1PayAddressPayAddressPayAddr999"));
  vault.report(state);
}
BENCHMARK(BM_ClaimOwnLabel1000Labels)->Unit(benchmark::kMicrosecond);

}  // namespace
