// A publish and a remove against a site that acts like the plugin, over real TLS, under the
// freed-block watch: the password, the Basic credentials made of it and the mnemonic of the
// connected wallet are in no block given back while they run.
#include <curl/curl.h>

#include <string>
#include <vector>

#include "freed_block_watch.h"
#include "https/libcurl_setup.h"
#include "plugin_site.h"
#include "site/publish_job.h"
#include "site/remove_job.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"

namespace quillmere {
namespace {

constexpr const char* Password = "abcdEFGHijklMNOPqrstUVWX";
// base64 of "admin:" + Password, as the Basic credentials carry it.
constexpr const char* Credentials = "YWRtaW46YWJjZEVGR0hpamtsTU5PUHFyc3RVVldY";

class FreedMemoryNetTest : public test::NetTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initHttpClient()); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
  void SetUp() override {
    NetTest::SetUp();
    if (IsSkipped()) return;
    test::forgetWallet();
    test::ChildProcess kivo =
        test::startProcess({QUILLMERE_KIVO_SIM, "create", "--mnemonic", test::MnemonicB});
    ASSERT_EQ(test::waitProcess(kivo), 0);
    initAppBinding("/opt/quillmere", "Quillmere");
    ASSERT_EQ(loadBoundWallet().status, WalletLoad::Connected);
  }
  void TearDown() override {
    test::clearFreedBlockNeedles();
    test::forgetWallet();
    NetTest::TearDown();
  }
};

TEST_F(FreedMemoryNetTest, PublishingAndRemovingFreeNoPasswordOrMnemonic) {
  test::ScriptedServer site;
  ASSERT_TRUE(site.start(
      {.names = {"shop.test"}},
      test::pluginSiteRoutes(test::nameTaken({"alice"}), test::IdentityB, test::PaymentAddressB0)))
      << site.error();
  test::setFreedBlockNeedles({Password, Credentials, test::MnemonicB});

  test::armFreedBlockWatch();
  {
    const JobInputs in{"alice", "Shop.test/", "admin", Password, {}};
    EXPECT_EQ(publishNameJob(in), "Kivo kept alice@shop.test.");
    EXPECT_EQ(removeNameJob(in), "Removed alice@shop.test.");
  }
  const std::vector<std::string> found = test::disarmFreedBlockWatch();
  EXPECT_TRUE(found.empty()) << test::describeFindings(found);
  // The site did get the login: the watch looked at a real exchange.
  const std::vector<test::RecordedRequest> seen = site.requests();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1].header("authorization"), std::string("Basic ") + Credentials);
}

}  // namespace
}  // namespace quillmere
