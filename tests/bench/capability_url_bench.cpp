// Expanding a capability URL template as large as a well-known document may carry: the
// placeholders of a hostile host, one after another, over a megabyte.
#include <benchmark/benchmark.h>

#include <string>

#include "paymail/capability_url.h"

namespace {

using namespace quillmere;

void BM_ExpandMegabyteTemplate(benchmark::State& state) {
  std::string pattern;
  while (pattern.size() < 1024 * 1024) pattern += "/{alias}{domain.tld}";
  for (auto _ : state) {
    std::string url = expandPaymailTemplate(pattern, "bob", "shop.test");
    benchmark::DoNotOptimize(url);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pattern.size()));
}
BENCHMARK(BM_ExpandMegabyteTemplate)->Unit(benchmark::kMillisecond);

}  // namespace
