// Nothing that reads, writes or uses the mnemonic or the site password gives memory back with
// a copy still in it: each operation runs under the freed-block watch, which looks at every
// block freed in the process while it runs.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/wide_text.h"
#include "freed_block_watch.h"
#include "platform/utf8_wide.h"
#include "site/job_inputs.h"
#include "site/site_settings.h"
#include "test_support.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_file.h"
#include "vault/wallet_mutex.h"

namespace quillmere {
namespace {

constexpr ConnectTiming Quick{std::chrono::milliseconds(10), 1000};

int kivoSim(std::vector<std::string> args) {
  args.insert(args.begin(), QUILLMERE_KIVO_SIM);
  test::ChildProcess sim = test::startProcess(args);
  return test::waitProcess(sim);
}

class FreedMemoryTest : public test::WalletTest {
 protected:
  void TearDown() override {
    test::clearFreedBlockNeedles();
    siteSettings() = SiteSettings{};
    WalletTest::TearDown();
  }
};

TEST_F(FreedMemoryTest, LoadingSavingRefreshingAndUnloadingTheWalletFreeNoMnemonic) {
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicB}), 0);
  initAppBinding("/opt/quillmere", "Quillmere");
  test::setFreedBlockNeedles({test::MnemonicB});

  test::armFreedBlockWatch();
  const WalletRead loaded = loadBoundWallet();
  EXPECT_EQ(loaded.status, WalletLoad::Connected);
  EXPECT_EQ(loaded.view.payment_address, test::PaymentAddressB0);
  {
    std::lock_guard lock(walletMutex());
    EXPECT_TRUE(saveWallet());
    refreshWallet();
    unloadWallet();
  }
  EXPECT_EQ(loadBoundWallet().status, WalletLoad::Connected);
  unbindWallet();
  const std::vector<std::string> found = test::disarmFreedBlockWatch();
  EXPECT_TRUE(found.empty()) << test::describeFindings(found);
}

TEST_F(FreedMemoryTest, ConnectingFreesNoMnemonic) {
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicA, "--id", "A", "--mnemonic",
                     test::MnemonicB, "--id", "B"}),
            0);
  initAppBinding("/opt/quillmere", "Quillmere");
  test::ChildProcess kivo = test::startProcess(
      {QUILLMERE_KIVO_SIM, "answer", "approve", "B", "--poll", "5ms", "--timeout", "20s"});
  test::setFreedBlockNeedles({test::MnemonicA, test::MnemonicB});

  test::armFreedBlockWatch();
  // Approved and loaded, then again with the wallet bound: Kivo's changes are taken over.
  EXPECT_EQ(connectWallet(Quick).status, ConnectStatus::Connected);
  EXPECT_EQ(connectWallet(Quick).status, ConnectStatus::Connected);
  const std::vector<std::string> found = test::disarmFreedBlockWatch();
  EXPECT_EQ(test::waitProcess(kivo), 0);
  EXPECT_TRUE(found.empty()) << test::describeFindings(found);
}

// The bytes of a wide text, as a needle.
std::string wideBytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

TEST_F(FreedMemoryTest, TakingSavingAndLoadingTheSettingsFreeNoPassword) {
  // An application password as WordPress shows it, and a short one that fits inside a string
  // object without a block of its own.
  const struct {
    std::wstring typed;
    std::string pass;
  } cases[] = {
      {L" abcd EFGH ijkl MNOP qrst UVWX ", "abcdEFGHijklMNOPqrstUVWX"},
      {L"Pw-9short", "Pw-9short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pass);
    const std::wstring shown(c.pass.begin(), c.pass.end());
    test::setFreedBlockNeedles({c.pass, wideBytes(c.typed), wideBytes(shown)});

    test::armFreedBlockWatch();
    // From the field, as the settings window takes it, and back into it to be shown.
    siteSettings() = SiteSettings{"shop.test", "admin", passwordOfControlText(c.typed)};
    EXPECT_EQ(std::wstring_view(platform::secretUtf8ToWide(siteSettings().pass)), shown);
    EXPECT_TRUE(saveSiteSettings("alice"));
    // The copy a job takes, in a block of its own as on a worker thread's state.
    auto job = std::make_unique<JobInputs>(
        JobInputs{"alice", "shop.test", "admin", siteSettings().pass, {}});
    job.reset();
    loadSiteSettings();
    EXPECT_EQ(std::string_view(siteSettings().pass), c.pass);
    siteSettings() = SiteSettings{};
    const std::vector<std::string> found = test::disarmFreedBlockWatch();
    EXPECT_TRUE(found.empty()) << test::describeFindings(found);
  }
}

}  // namespace
}  // namespace quillmere
