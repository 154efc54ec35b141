// Paying a name the program published on the real WordPress, with what payers use today: the
// payers' own libraries from npm (tests/payers/pay.mjs) and a browser wallet's page in headless
// Chromium (tests/payers/browser.mjs). Those scripts do the paying and check what they get;
// here the name is published by the program's own job, the page is served from another test
// host, and their outcome is read back.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "site/publish_job.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "wordpress_site.h"

namespace quillmere {
namespace {

const std::string PayersFolder = QUILLMERE_PAYERS;

// The first executable file of that name in a folder of PATH, or empty.
std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t from = 0;
  while (from <= folders.size()) {
    std::size_t end = folders.find(':', from);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(from, end - from) + "/" + name;
    if (end > from && access(candidate.c_str(), X_OK) == 0) return candidate;
    from = end + 1;
  }
  return {};
}

class WordPressPayersTest : public test::WordPressTest {
 protected:
  void SetUp() override {
    WordPressTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    node_ = findOnPath("node");
    if (node_.empty()) GTEST_SKIP() << "node is not on PATH: the payers from npm run on it";
    ASSERT_TRUE(test::exists(PayersFolder + "/node_modules/@bsv/paymail/package.json"))
        << "the payers' packages are not installed: bash scripts/payers-deps";
    test::forgetWallet();
    test::ChildProcess kivo =
        test::startProcess({QUILLMERE_KIVO_SIM, "create", "--mnemonic", test::MnemonicA});
    ASSERT_EQ(test::waitProcess(kivo), 0);
    initAppBinding("/opt/quillmere", "Quillmere");
    ASSERT_EQ(loadBoundWallet().status, WalletLoad::Connected);
    // The program's own publish, whose verification asks the plugin's P2P destination too.
    const std::size_t logStart = test::fileSize(wp().accessLog);
    ASSERT_EQ(publishNameJob(
                  {"alice", "shop.test", wp().admin.login, SecretString(wp().admin.password), {}}),
              "Kivo kept alice@shop.test.");
    const std::string log = test::textFrom(wp().accessLog, logStart);
    const std::string asked = "shop.test 443 POST " +
                              test::restPath(wp(), "/quillmere/v1/p2p-destination/alice") + " 200";
    EXPECT_NE(log.find(asked), std::string::npos) << asked << " not in\n" << log;
  }
  void TearDown() override {
    if (!IsSkipped()) test::forgetWallet();
    WordPressTest::TearDown();
  }

  // Runs one of the payer scripts with the run's CA added to Node's roots; its exit code, and
  // what it printed in output.
  int runPayer(const std::string& script, std::vector<std::string> args, std::string& output) {
    const std::string out = root() + "/payer.out";
    const std::string err = root() + "/payer.err";
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "NODE_EXTRA_CA_CERTS=" + test::testnetFolder() + "/ca/ca.crt",
                                     node_, PayersFolder + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ChildProcess payer = test::startProcessWritingTo(argv, out, err);
    const int status = test::waitProcess(payer);
    output = test::readText(out) + test::readText(err);
    std::cout << script << ":\n" << output;
    return status;
  }

  std::string node_;
};

TEST_F(WordPressPayersTest, NpmPayersPayAsBeefAndAsRawHexTheyBroadcastThemselves) {
  std::string output;
  EXPECT_EQ(runPayer("pay.mjs", {"--name", "alice@shop.test", "--address", test::PaymentAddressA0},
                     output),
            0)
      << output;
  EXPECT_NE(output.find("ok the broadcaster holds exactly these two transactions"),
            std::string::npos)
      << output;
}

// A mu-plugin that takes Access-Control-Allow-Origin off every answer just before PHP sends
// the headers, whoever set it (the plugin or WordPress's own echo of the origin).
constexpr const char* WithoutCors =
    "<?php\n"
    "header_register_callback(function () { header_remove('Access-Control-Allow-Origin'); });\n";

TEST_F(WordPressPayersTest, ABrowserWalletOnAnotherSitePaysOnlyWithTheCorsHeader) {
  if (findOnPath("chromium").empty()) {
    ADD_FAILURE() << "chromium is not on PATH (scripts/install-deps installs it)";
    return;
  }
  test::ScriptedServer wallet;
  ASSERT_TRUE(wallet.start({.names = {"wallet.test"}},
                           {{.method = "GET",
                             .path = "/wallet.html",
                             .replies = {{.body = "<!doctype html><title>A wallet</title>",
                                          .headers = {{"Content-Type", "text/html"}}}}}}))
      << wallet.error();
  test::ScriptedServer untrusted;
  ASSERT_TRUE(untrusted.start({.names = {"other.test"}, .untrustedCa = true},
                              {{.method = "*", .path = "/", .prefix = true}}))
      << untrusted.error();
  const std::vector<std::string> args = {
      "--page",    wallet.url("/wallet.html"), "--name",      "alice@shop.test",
      "--address", test::PaymentAddressA0,     "--untrusted", untrusted.url("/")};
  std::vector<std::string> present = args;
  present.insert(present.end(), {"--cors", "present"});
  const auto route = [&](const char* method, const std::string& path) {
    return std::string("shop.test 443 ") + method + " " + test::restPath(wp(), path) + " 200";
  };
  const std::string destination = "/quillmere/v1/p2p-destination/alice";
  const std::string delivery = "/quillmere/v1/receive-beef/alice";
  std::string output;
  std::size_t logStart = test::fileSize(wp().accessLog);
  EXPECT_EQ(runPayer("browser.mjs", present, output), 0) << output;
  // The page's JSON posts each went through a preflight that the site answered.
  std::string log = test::textFrom(wp().accessLog, logStart);
  for (const std::string& line : {route("OPTIONS", destination), route("POST", destination),
                                  route("OPTIONS", delivery), route("POST", delivery)})
    EXPECT_NE(log.find(line), std::string::npos) << line << " not in\n" << log;

  const std::string muPlugins = wp().pluginFolder + "/../../mu-plugins";
  test::makeFolders(muPlugins);
  const std::string knob = muPlugins + "/quillmere-test-without-cors.php";
  test::writeText(knob, WithoutCors);
  logStart = test::fileSize(wp().accessLog);
  std::vector<std::string> absent = args;
  absent.insert(absent.end(), {"--cors", "absent"});
  const int status = runPayer("browser.mjs", absent, output);
  platform::removeFile(knob);
  EXPECT_EQ(status, 0) << output;
  // The site did answer; it was the browser that kept the answers from the page, and that
  // sent no post once the preflight came back without the header.
  log = test::textFrom(wp().accessLog, logStart);
  EXPECT_NE(log.find("shop.test 443 GET /.well-known/bsvalias 200"), std::string::npos) << log;
  EXPECT_NE(log.find(route("OPTIONS", delivery)), std::string::npos) << log;
  EXPECT_EQ(log.find(" POST "), std::string::npos) << log;
  std::size_t pages = 0;
  for (const test::RecordedRequest& request : wallet.requests())
    pages += request.target == "/wallet.html";
  EXPECT_EQ(pages, 2u);
  EXPECT_TRUE(untrusted.requests().empty());
}

}  // namespace
}  // namespace quillmere
