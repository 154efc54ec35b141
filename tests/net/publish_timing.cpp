// One publish against the scripted site, timed by stage, by a plain program that builds for
// every platform (the Windows build has no Google Benchmark): the process's trust store (the
// system's roots read once), the first publish (with its first TLS handshakes and the DNS
// lookup), and the median of the publishes after it; with the TLS handshakes the site saw per
// publish. tests/net/publish_timing_compare runs it natively and under Wine in one test network
// and prints the two side by side. Figures, not a test. "--start-only" exits at once, so that
// the cost of starting the process can be told apart.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "https/trust_store.h"
#include "platform/platform.h"
#include "plugin_site.h"
#include "site/publish_job.h"
#include "site/site_request.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"

namespace {

using namespace quillmere;
using Clock = std::chrono::steady_clock;

constexpr const char* Site = "https://shop.test";
constexpr const char* Pass = "abcdEFGHijklMNOPqrstUVWX";
constexpr int LaterPublishes = 15;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median time of step over runs tries; false from step stops the runs (and is kept).
template <typename Step>
double medianMs(int runs, bool& ok, Step step) {
  std::vector<double> times;
  for (int i = 0; i < runs && ok; ++i) {
    const Clock::time_point start = Clock::now();
    ok = step();
    times.push_back(msSince(start));
  }
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

// Where one request on a new connection spends its time, by libcurl's own clocks: the name
// lookup, the TCP connect, the TLS handshake, the first byte and the end, each from the start.
struct Phases {
  double lookup = 0, connect = 0, tls = 0, firstByte = 0, total = 0;
};

size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

bool requestPhases(const std::string& url, Phases& out) {
  CURL* handle = curl_easy_init();
  if (!handle) return false;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
  bool ok = useProcessTrustStore(handle) && curl_easy_perform(handle) == CURLE_OK;
  curl_off_t us = 0;
  auto ms = [&](CURLINFO info) {
    curl_easy_getinfo(handle, info, &us);
    return static_cast<double>(us) / 1000.0;
  };
  out = {ms(CURLINFO_NAMELOOKUP_TIME_T), ms(CURLINFO_CONNECT_TIME_T),
         ms(CURLINFO_APPCONNECT_TIME_T), ms(CURLINFO_STARTTRANSFER_TIME_T),
         ms(CURLINFO_TOTAL_TIME_T)};
  curl_easy_cleanup(handle);
  return ok;
}

int run() {
  if (test::testnetFolder().empty()) {
    std::fprintf(stderr, "needs the test network: scripts/testnet run -- ...\n");
    return 2;
  }
  const std::string base = test::makeTempFolder("quillmere-timing");
  if (base.empty()) return 2;
  test::setEnv("LOCALAPPDATA", base);
  test::ChildProcess kivo =
      test::startProcessWritingTo({QUILLMERE_KIVO_SIM, "create", "--mnemonic", test::MnemonicA},
                                  base + "/kivo.out", base + "/kivo.err");
  if (test::waitProcess(kivo) != 0) {
    std::fprintf(stderr, "kivo-sim could not make the wallet\n");
    return 2;
  }
  initAppBinding("/opt/quillmere", "Quillmere");
  test::ScriptedServer site;
  if (loadBoundWallet().status != WalletLoad::Connected ||
      !site.start({.names = {"shop.test"}}, test::pluginSiteRoutes(test::nameTaken({"alice"})))) {
    std::fprintf(stderr, "no wallet or no site: %s\n", site.error().c_str());
    return 2;
  }
  curl_global_init(CURL_GLOBAL_ALL);

  // The system's roots read on their own (on Windows the system's root store, under Wine its
  // import of the machine's CA bundle), then the store, which reads them again.
  Clock::time_point start = Clock::now();
  const std::size_t roots = platform::systemRootCertificates().size();
  const double rootsMs = msSince(start);

  // The first handle that asks builds the store; later ones share it.
  start = Clock::now();
  CURL* handle = curl_easy_init();
  const bool store = handle != nullptr && useProcessTrustStore(handle);
  const double storeMs = msSince(start);
  if (handle) curl_easy_cleanup(handle);

  const JobInputs in{"alice", "shop.test", "admin", Pass, {}};
  const std::string kept = "Kivo kept alice@shop.test.";
  site.clearRequests();
  start = Clock::now();
  std::string status = publishNameJob(in);
  const double firstMs = msSince(start);
  const std::size_t firstHandshakes = site.handshakes().size();
  int status_code = status == kept ? 0 : 1;

  std::vector<double> later;
  site.clearRequests();
  for (int i = 0; i < LaterPublishes && status_code == 0; ++i) {
    start = Clock::now();
    status = publishNameJob(in);
    later.push_back(msSince(start));
    if (status != kept) status_code = 1;
  }
  const std::size_t laterHandshakes = site.handshakes().size();
  std::sort(later.begin(), later.end());

  // The pieces of a publish on their own: the SRV lookup of discovery, the load of the wallet
  // (already loaded) that starts the job, and one request on a connection of its own (a TLS
  // handshake each).
  bool piecesOk = true;
  std::vector<platform::SrvAnswer> answers;
  const double srvMs = medianMs(LaterPublishes, piecesOk, [&] {
    platform::querySrv("_bsvalias._tcp.shop.test", answers);
    return true;
  });
  const double keyMs = medianMs(LaterPublishes, piecesOk,
                                [] { return !loadBoundWallet().view.identity_pubkey.empty(); });
  const double requestMs = medianMs(LaterPublishes, piecesOk, [] {
    return siteRequest("GET", std::string(Site) + "/wp-json/quillmere/v1/status", "", "", "")
               .status == 200;
  });

  // The phases of the median request by its total.
  std::vector<Phases> phases(LaterPublishes);
  for (Phases& p : phases)
    piecesOk = piecesOk && requestPhases(std::string(Site) + "/wp-json/quillmere/v1/status", p);
  std::sort(phases.begin(), phases.end(),
            [](const Phases& a, const Phases& b) { return a.total < b.total; });
  const Phases median = phases[phases.size() / 2];

  std::printf("system roots read:       %8.1f ms, %zu certificates\n", rootsMs, roots);
  std::printf("trust store built:       %8.1f ms%s\n", storeMs, store ? "" : " (failed)");
  std::printf("first publish:           %8.1f ms, %zu TLS handshakes\n", firstMs,
              firstHandshakes);
  if (!later.empty())
    std::printf("publish, median of %2zu:   %8.1f ms, %.1f TLS handshakes each\n", later.size(),
                later[later.size() / 2],
                static_cast<double>(laterHandshakes) / static_cast<double>(later.size()));
  std::printf("SRV lookup, median:      %8.1f ms\n", srvMs);
  std::printf("wallet key read, median: %8.1f ms\n", keyMs);
  std::printf("one request, new TLS:    %8.1f ms%s\n", requestMs,
              piecesOk ? "" : " (a piece failed)");
  std::printf("  by libcurl's clocks:   lookup %.1f, connect %.1f, TLS done %.1f, first byte %.1f, "
              "end %.1f ms\n",
              median.lookup, median.connect, median.tls, median.firstByte, median.total);
  if (status_code != 0) std::printf("publish failed: %s\n", status.c_str());

  site.stop();
  {
    std::lock_guard lock(walletMutex());
    unloadWallet();
  }
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(base), ignored);
  curl_global_cleanup();
  return status_code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--start-only") return 0;
  return run();
}
