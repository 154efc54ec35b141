// One whole publish against the scripted site next to the same HTTP exchanges made back to
// back by the curl command-line tool, so the program's own overhead shows as a ratio. Run
// inside the test network: scripts/testnet run -- build/default/tests/net/quillmere_net_bench
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "scripted_server.h"
#include "site/publish_job.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"
#include "wallet/base58.h"
#include "wallet/hex.h"

namespace {

using namespace quillmere;
namespace fs = std::filesystem;

constexpr const char* Site = "https://shop.test";
constexpr const char* Pass = "abcdEFGHijklMNOPqrstUVWX";

std::vector<test::ScriptedRoute> pluginRoutes() {
  Hash160 hash{};
  decodeP2pkhAddress(test::PaymentAddressA0, hash);
  const std::string api = std::string(Site) + "/wp-json/quillmere/v1";
  return {
      {.path = "/wp-json/quillmere/v1/status",
       .replies = {{.status = 200, .body = R"({"ok":true,"login":"names"})"}}},
      {.method = "POST",
       .path = "/wp-json/quillmere/v1/name",
       .replies = {test::jsonReply(200, {{"host", "shop.test"}, {"aliases", {"alice"}}})}},
      {.path = "/.well-known/bsvalias",
       .replies = {test::jsonReply(
           200, {{"capabilities",
                  {{"pki", api + "/id/{alias}@{domain.tld}"},
                   {"paymentDestination", api + "/address/{alias}@{domain.tld}"}}}})}},
      {.path = "/wp-json/quillmere/v1/id/",
       .prefix = true,
       .replies = {test::jsonReply(200, {{"pubkey", test::IdentityA}})}},
      {.method = "POST",
       .path = "/wp-json/quillmere/v1/address/",
       .prefix = true,
       .replies = {test::jsonReply(200, {{"output", "76a914" + hexEncode(hash) + "88ac"}})}},
  };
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
    ok = isConnected() && site.start({.names = {"shop.test"}}, pluginRoutes());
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
  for (auto _ : state) {
    if (publishNameJob(in) != "Kivo kept alice@shop.test.") state.SkipWithError("publish failed");
  }
}
BENCHMARK(BM_PublishJob)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

int runCurl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"curl", "-s", "-o", "/dev/null", "--fail"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv[0] = "/usr/bin/curl";
  test::ChildProcess curl = test::startProcess(argv);
  return test::waitProcess(curl);
}

// The five exchanges of a publish, one curl process each (the program, too, opens a fresh
// connection per transfer). The DNS SRV lookup of discovery has no curl counterpart.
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
  for (auto _ : state) {
    int failed = runCurl({api + "/status"});
    failed |= runCurl(
        {"-X", "POST", "-H", json, "-u", std::string("admin:") + Pass, "-d", name, api + "/name"});
    failed |= runCurl({std::string(Site) + "/.well-known/bsvalias"});
    failed |= runCurl({api + "/id/alice@shop.test"});
    failed |=
        runCurl({"-X", "POST", "-H", json, "-d", destination, api + "/address/alice@shop.test"});
    if (failed) state.SkipWithError("curl failed");
  }
}
BENCHMARK(BM_CurlSameExchanges)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
