// One whole publish against the scripted site next to the same HTTP exchanges made by one
// curl command-line process that keeps its connection, so the program's own overhead shows as
// a ratio; each also counts the TLS handshakes the site saw per run. Run inside the test
// network with the machine's full CA bundle, which is what a user's machine parses:
//   QUILLMERE_TESTNET_FULL_BUNDLE=1 scripts/testnet run --
//       build/default/tests/net/quillmere_net_bench
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "plugin_site.h"
#include "site/publish_job.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"

namespace {

using namespace quillmere;
namespace fs = std::filesystem;

constexpr const char* Site = "https://shop.test";
constexpr const char* Pass = "abcdEFGHijklMNOPqrstUVWX";

// The certificates of the bundle libcurl reads by default: one (the test CA) unless the test
// network was started with the full bundle.
int bundleCertificates() {
  std::ifstream in("/etc/ssl/certs/ca-certificates.crt");
  std::string line;
  int count = 0;
  while (std::getline(in, line)) count += line.starts_with("-----BEGIN CERTIFICATE-----") ? 1 : 0;
  return count;
}

// A fresh vault with one bound wallet, and the scripted site, for the life of a benchmark.
struct PublishSetup {
  std::string base;
  test::ScriptedServer site;
  bool ok = false;

  PublishSetup() {
    base = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
    if (test::testnetFolder().empty() || !mkdtemp(base.data())) return;
    setenv("LOCALAPPDATA", base.c_str(), 1);
    test::ChildProcess kivo =
        test::startProcess({QUILLMERE_KIVO_SIM, "create", "--mnemonic", test::MnemonicA});
    if (test::waitProcess(kivo) != 0) return;
    initAppBinding("/opt/quillmere", "Quillmere");
    ok = loadBoundWallet().status == WalletLoad::Connected &&
         site.start({.names = {"shop.test"}}, test::pluginSiteRoutes(test::nameTaken({"alice"})));
  }
  // Shown beside each figure: the bundle's size, and the handshakes the site saw per run.
  void report(benchmark::State& state) {
    state.counters["bundle_certs"] = bundleCertificates();
    state.counters["handshakes"] = benchmark::Counter(
        static_cast<double>(site.handshakes().size()) / static_cast<double>(state.iterations()));
  }
  ~PublishSetup() {
    site.stop();
    {
      std::lock_guard lock(walletMutex());
      unloadWallet();
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
};

void BM_PublishJob(benchmark::State& state) {
  PublishSetup setup;
  if (!setup.ok) {
    state.SkipWithError("needs the test network (scripts/testnet run -- ...)");
    return;
  }
  const JobInputs in{"alice", "shop.test", "admin", Pass, {}};
  setup.site.clearRequests();
  for (auto _ : state) {
    if (publishNameJob(in) != "Kivo kept alice@shop.test.") state.SkipWithError("publish failed");
  }
  setup.report(state);
}
BENCHMARK(BM_PublishJob)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// One curl process for every exchange: "--next" starts the next request in the same process,
// which keeps its connection to the host open between them.
int runCurl(const std::vector<std::vector<std::string>>& requests) {
  std::vector<std::string> argv = {"/usr/bin/curl"};
  for (const std::vector<std::string>& request : requests) {
    if (argv.size() > 1) argv.push_back("--next");
    argv.insert(argv.end(), {"-s", "-o", "/dev/null", "--fail"});
    argv.insert(argv.end(), request.begin(), request.end());
  }
  test::ChildProcess curl = test::startProcess(argv);
  return test::waitProcess(curl);
}

// The five exchanges of a publish, all to the one host of this site. The DNS SRV lookup of
// discovery has no curl counterpart.
void BM_CurlSameExchanges(benchmark::State& state) {
  PublishSetup setup;
  if (!setup.ok) {
    state.SkipWithError("needs the test network (scripts/testnet run -- ...)");
    return;
  }
  const std::string api = std::string(Site) + "/wp-json/quillmere/v1";
  const std::string json = "Content-Type: application/json";
  const std::string name = std::string(R"({"address":")") + test::PaymentAddressA0 +
                           R"(","alias":"alice","house":"","login_pass":")" + Pass +
                           R"(","login_user":"admin","pubkey":")" + test::IdentityA + R"("})";
  const std::string destination =
      R"({"amount":1,"dt":1766000000000,"purpose":"payment","senderHandle":"payname","senderName":"payname"})";
  setup.site.clearRequests();
  for (auto _ : state) {
    const int failed = runCurl({
        {api + "/status"},
        {"-X", "POST", "-H", json, "-u", std::string("admin:") + Pass, "-d", name, api + "/name"},
        {std::string(Site) + "/.well-known/bsvalias"},
        {api + "/id/alice@shop.test"},
        {"-X", "POST", "-H", json, "-d", destination, api + "/address/alice@shop.test"},
    });
    if (failed) state.SkipWithError("curl failed");
  }
  setup.report(state);
}
BENCHMARK(BM_CurlSameExchanges)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
