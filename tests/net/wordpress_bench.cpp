// The plugin's public answers on the real WordPress next to a plain WordPress REST request and
// a static file on the same site, each a whole request as a payer makes it (a new TLS
// connection each time), so the plugin's own cost shows as a ratio. The well-known answer
// starts every payer's lookup; the goal is that it costs at most twice the static file. The
// P2P destination, which today's wallets ask before they pay, runs the plugin's HMAC and
// random reference on top of WordPress's REST start-up.
// Figures, not a test; one command line:
//   scripts/testnet run -- scripts/wordpress run --
//     build/default/tests/net/quillmere_net_bench --benchmark_filter=WordPress
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <string>

#include "site/site_request.h"
#include "test_wallets.h"
#include "wordpress_site.h"

namespace {

using namespace quillmere;

constexpr const char* WellKnown = "/.well-known/bsvalias";
constexpr const char* Status = "/wp-json/quillmere/v1/status";
constexpr const char* RestIndex = "/wp-json/";
// A file nginx serves itself: the cost of the connection and TLS alone.
constexpr const char* StaticFile = "/readme.html";
// A name stored for the key lookups.
constexpr const char* Alias = "alice";

bool siteOrSkip(benchmark::State& state, test::WordPressSite& site) {
  curl_global_init(CURL_GLOBAL_ALL);
  if (!test::loadWordPressSite(site)) {
    state.SkipWithError("needs scripts/wordpress run (inside scripts/testnet run)");
    return false;
  }
  const Json rows = {{"rows",
                      {{{"alias", Alias},
                        {"pubkey", test::IdentityA},
                        {"address", test::PaymentAddressA0},
                        {"house", ""}}}}};
  if (!test::wordpressControl(site, {"option-set", rows.dump()})) {
    state.SkipWithError("could not store a name on the site");
    return false;
  }
  return true;
}

std::string keyPath() {
  return std::string("/wp-json/quillmere/v1/id/") + Alias;
}

std::string p2pPath() {
  return std::string("/wp-json/quillmere/v1/p2p-destination/") + Alias;
}

// Milliseconds of one P2P destination request for 1000 satoshis, or a negative value when it
// did not answer 200.
double timedDestination(const std::string& url) {
  const auto start = std::chrono::steady_clock::now();
  const SiteReply reply = siteRequest("POST", url, R"({"satoshis":1000})", {}, {});
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return reply.status == 200 ? took.count() : -1.0;
}

// Milliseconds of one GET, or a negative value when it did not answer 200.
double timedGet(const std::string& url) {
  const auto start = std::chrono::steady_clock::now();
  const SiteReply reply = siteRequest("GET", url, {}, {}, {});
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return reply.status == 200 ? took.count() : -1.0;
}

void BM_WordPressGet(benchmark::State& state, const char* path) {
  test::WordPressSite site;
  if (!siteOrSkip(state, site)) return;
  const std::string url = test::siteUrl(site, site.site, path);
  for (auto _ : state) {
    if (timedGet(url) < 0) {
      state.SkipWithError("the site did not answer 200");
      return;
    }
  }
}
BENCHMARK_CAPTURE(BM_WordPressGet, well_known, WellKnown)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WordPressGet, key, "/wp-json/quillmere/v1/id/alice")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WordPressGet, status, Status)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WordPressGet, rest_index, RestIndex)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WordPressGet, static_file, StaticFile)->Unit(benchmark::kMillisecond);

void BM_WordPressP2pDestination(benchmark::State& state) {
  test::WordPressSite site;
  if (!siteOrSkip(state, site)) return;
  const std::string url = test::siteUrl(site, site.site, p2pPath());
  for (auto _ : state) {
    if (timedDestination(url) < 0) {
      state.SkipWithError("the site did not answer 200");
      return;
    }
  }
}
BENCHMARK(BM_WordPressP2pDestination)->Unit(benchmark::kMillisecond);

// All in turn, so that the ratios compare requests made under the same load.
void BM_WordPressRatios(benchmark::State& state) {
  test::WordPressSite site;
  if (!siteOrSkip(state, site)) return;
  auto url = [&](const std::string& path) { return test::siteUrl(site, site.site, path); };
  double wellKnown = 0, key = 0, status = 0, rest = 0, file = 0, p2p = 0;
  for (auto _ : state) {
    const double a = timedGet(url(WellKnown));
    const double b = timedGet(url(Status));
    const double c = timedGet(url(RestIndex));
    const double d = timedGet(url(StaticFile));
    const double e = timedGet(url(keyPath()));
    const double f = timedDestination(url(p2pPath()));
    if (a < 0 || b < 0 || c < 0 || d < 0 || e < 0 || f < 0) {
      state.SkipWithError("the site did not answer 200");
      return;
    }
    wellKnown += a;
    status += b;
    rest += c;
    file += d;
    key += e;
    p2p += f;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["well_known_ms"] = wellKnown / rounds;
  state.counters["status_ms"] = status / rounds;
  state.counters["rest_index_ms"] = rest / rounds;
  state.counters["static_file_ms"] = file / rounds;
  state.counters["key_ms"] = key / rounds;
  state.counters["p2p_destination_ms"] = p2p / rounds;
  state.counters["p2p_per_static"] = p2p / file;
  state.counters["p2p_per_well_known"] = p2p / wellKnown;
  state.counters["well_known_per_static"] = wellKnown / file;
  state.counters["key_per_static"] = key / file;
  state.counters["well_known_per_rest"] = wellKnown / rest;
  state.counters["status_per_rest"] = status / rest;
}
BENCHMARK(BM_WordPressRatios)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
