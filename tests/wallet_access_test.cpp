// The connect flow end to end against the Kivo stand-in running as a real second process,
// and the wallet access operations around it.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/json_file.h"
#include "quillmere/build_config.h"
#include "test_support.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"
#include "wallet/wallet_state.h"

namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

// Polls every 10 ms, at most 1000 times, so an unanswered connect ends after about ten seconds
// instead of hanging the test.
constexpr ConnectTiming Quick{std::chrono::milliseconds(10), 1000};

// What each connect gives, the user's text with it.
const ConnectResult Connected{ConnectStatus::Connected, ""};
const ConnectResult Denied{ConnectStatus::Denied, "error: connect denied in Kivo."};
const ConnectResult Locked{ConnectStatus::Locked, "error: This wallet is locked. Open it in Kivo."};
const ConnectResult NotLoaded{ConnectStatus::NotLoaded,
                              "error: approved, but the wallet would not load."};
const ConnectResult TimedOut{
    ConnectStatus::TimedOut,
    "error: Kivo did not approve in time. Open Kivo.exe and try Connect again."};

int kivoSim(std::vector<std::string> args) {
  args.insert(args.begin(), QUILLMERE_KIVO_SIM);
  test::ChildProcess sim = test::startProcess(args);
  return test::waitProcess(sim);
}

// Kivo answering the next connect request in the background.
test::ChildProcess kivoAnswers(std::vector<std::string> mode,
                               std::vector<std::string> options = {}) {
  std::vector<std::string> args = {QUILLMERE_KIVO_SIM, "answer"};
  args.insert(args.end(), mode.begin(), mode.end());
  args.insert(args.end(), options.begin(), options.end());
  for (const char* option : {"--poll", "5ms", "--timeout", "20s"}) args.push_back(option);
  return test::startProcess(args);
}

class WalletAccessTest : public test::WalletTest {
 protected:
  // A vault with wallets "A" and "B" (so nothing is bound automatically), then start-up.
  void twoWalletVault(std::vector<std::string> extraA = {}) {
    // Extra options go in between A's id and B's mnemonic, so that they belong to wallet A.
    std::vector<std::string> args = {"create", "--mnemonic", test::MnemonicA, "--id", "A"};
    args.insert(args.end(), extraA.begin(), extraA.end());
    for (const char* more : {"--mnemonic", test::MnemonicB, "--id", "B"}) args.push_back(more);
    ASSERT_EQ(kivoSim(args), 0);
    // Start-up has to follow the creation: it looks at the wallets present and binds a lone one by
    // itself, while two leave the choice to a connect.
    initAppBinding("/opt/quillmere", "Quillmere");
  }
  std::vector<std::string> connectFiles() const {
    std::vector<std::string> names;
    // The folder is missing until a first request, and iterating a missing folder would throw. The
    // order of the names is unspecified, so callers count or search them.
    if (!exists(root() + "/connect")) return names;
    for (const auto& entry : std::filesystem::directory_iterator(root() + "/connect"))
      names.push_back(entry.path().filename().string());
    return names;
  }
  Json vaultRegistry() {
    VaultLockGuard guard;
    return readVaultRegistry();
  }
  Json houseRegistry() const { return parseJson(readText(root() + "/orbisdale_paymail.json")); }
  // The install path given to initAppBinding with each slash turned into an underscore:
  // "/opt/quillmere" becomes "_opt_quillmere".
  std::string bindFile() const { return root() + "/binds/_opt_quillmere.json"; }
};

TEST_F(WalletAccessTest, AnApprovedConnectBindsLoadsAndSettlesTheHouseLabel) {
  twoWalletVault({"--paymail", "  @Alice@other.example "});
  ASSERT_EQ(loadBoundWallet().status, WalletLoad::Unbound);
  test::ChildProcess kivo = kivoAnswers({"approve", "A"});
  EXPECT_EQ(connectWallet(Quick), Connected);
  EXPECT_EQ(test::waitProcess(kivo), 0);

  const WalletRead wallet = loadBoundWallet();
  EXPECT_EQ(wallet.status, WalletLoad::Connected);
  EXPECT_EQ(bindFileWalletId(), "A");
  EXPECT_EQ(wallet.view.payment_address, test::PaymentAddressA0);
  EXPECT_EQ(wallet.view.identity_pubkey, test::IdentityA);
  EXPECT_EQ(wallet.view.house_paymail, "alice@" + std::string(HouseDomain));
  EXPECT_EQ(houseRegistry()["names"]["alice"]["pubkey"], test::IdentityA);
  EXPECT_EQ(vaultRegistry()["wallets"][0]["name"], "alice");
  EXPECT_EQ(vaultRegistry()["wallets"][1]["name"], "Wallet 2");
  // The request stays, next to Kivo's reply.
  ASSERT_EQ(connectFiles().size(), 2u);
}

TEST_F(WalletAccessTest, TheOutcomesOfAConnectThatIsNotApproved) {
  // Only a boolean true in "ok" is an approval, so the text "yes" ends like a refusal. An approval
  // that names no usable wallet is told apart from a refusal by NotLoaded.
  struct Case {
    std::vector<std::string> answer;
    ConnectResult result;
  } cases[] = {
      {{"deny"}, {ConnectStatus::Denied, "error: connect denied in Kivo."}},
      {{"raw", R"({"ok": "yes", "wallet_id": "A"})"},
       {ConnectStatus::Denied, "error: connect denied in Kivo."}},
      {{"approve"}, {ConnectStatus::NotLoaded, "error: approved, but the wallet would not load."}},
      // An id that cannot name a folder counts as none: nothing outside the vault is read.
      {{"raw", R"({"ok": true, "wallet_id": "../../etc"})"},
       {ConnectStatus::NotLoaded, "error: approved, but the wallet would not load."}},
  };
  twoWalletVault();
  for (const Case& c : cases) {
    test::ChildProcess kivo = kivoAnswers(c.answer);
    EXPECT_EQ(connectWallet(Quick), c.result) << c.answer.back();
    EXPECT_EQ(test::waitProcess(kivo), 0);
    // No case may leave a binding behind, in memory or on disk. The loop relies on this too: a
    // bound, readable wallet would let the next connect finish without asking.
    EXPECT_EQ(appBinding().bound_wallet_id, "");
    EXPECT_FALSE(exists(bindFile()));
    EXPECT_EQ(loadBoundWallet().status, WalletLoad::Unbound);
  }
}

// Kivo writes its reply in place, so a poll can find it half written. Such a reply gets the next
// poll; one that still does not parse then is a refusal, not a wait until the time-out.
TEST_F(WalletAccessTest, AReplyCaughtHalfWrittenIsReadAgainAtTheNextPoll) {
  twoWalletVault();
  // Long enough for the thread below to place its two writes on either side of the first poll.
  constexpr auto Interval = std::chrono::milliseconds(500);
  std::thread kivo([&] {
    // The deadline lets the thread end, and the join return, even if no request appears.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string id;
    while (id.empty() && std::chrono::steady_clock::now() < until) {
      for (const std::string& name : connectFiles()) {
        // The suffix ".req.json" has 9 characters; what stands before it is the request's id,
        // which also names the reply.
        if (name.ends_with(".req.json")) id = name.substr(0, name.size() - 9);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (id.empty()) return;
    // The first poll comes one interval after the request, and finds this.
    const std::string reply = root() + "/connect/" + id + ".rep.json";
    writeText(reply, R"({"ok": true, "wal)");
    // Counted from the request, the polls come at about 500 and 1000 ms. The broken text is there
    // from the start and the whole one from about 750 ms, so the first poll meets the one and the
    // second poll the other.
    std::this_thread::sleep_for(Interval * 3 / 2);
    writeText(reply, R"({"ok": true, "wallet_id": "A"})");
  });
  EXPECT_EQ(connectWallet({Interval, 10}), Connected);
  kivo.join();
  EXPECT_EQ(bindFileWalletId(), "A");

  // With A still bound the next connect would load it at once and not look at a reply.
  unbindWallet();
  ASSERT_EQ(bindFileWalletId(), "");
  // An empty reply does not parse at the first poll or at the one after it, so the connect ends as
  // Denied well before the time-out.
  test::ChildProcess empty = kivoAnswers({"raw", ""});
  EXPECT_EQ(connectWallet(Quick), Denied);
  EXPECT_EQ(test::waitProcess(empty), 0);
}

TEST_F(WalletAccessTest, ApprovingALockedWalletBindsItButDoesNotConnect) {
  twoWalletVault();
  ASSERT_EQ(kivoSim({"lock", "--wallet", "B", "--password", "pw"}), 0);
  test::ChildProcess kivo = kivoAnswers({"approve", "B"});
  EXPECT_EQ(connectWallet(Quick), Locked);
  EXPECT_EQ(test::waitProcess(kivo), 0);
  // The binding is written although the wallet cannot be read yet. That is what lets a connect
  // after the unlock do without a second approval.
  EXPECT_EQ(bindFileWalletId(), "B");
  const WalletRead locked = loadBoundWallet();
  EXPECT_EQ(locked.status, WalletLoad::Unreadable);
  EXPECT_EQ(locked.view.payment_address, "");

  // Unlocked in Kivo: the next connect loads it without asking again.
  ASSERT_EQ(kivoSim({"unlock", "--wallet", "B", "--password", "pw"}), 0);
  // An unchanged number of files after the connect proves that no new request was written.
  const std::size_t requests = connectFiles().size();
  EXPECT_EQ(connectWallet(Quick), Connected);
  EXPECT_EQ(loadBoundWallet().view.payment_address, test::PaymentAddressB0);
  EXPECT_EQ(connectFiles().size(), requests);
}

// The companion file marks a lock only for a wallet that does not load; a plain document
// beside it loads as it is.
TEST_F(WalletAccessTest, ALockCompanionDecidesTheMessageOnlyWhenTheLoadFails) {
  twoWalletVault();
  // Puts the companion beside B and leaves wallet.json as a plain document, so the load succeeds
  // and the companion is not asked about.
  ASSERT_EQ(kivoSim({"lock", "--wallet", "B", "--companion"}), 0);
  test::ChildProcess kivo = kivoAnswers({"approve", "B"});
  EXPECT_EQ(connectWallet(Quick), Connected);
  EXPECT_EQ(test::waitProcess(kivo), 0);
  EXPECT_EQ(loadBoundWallet().view.payment_address, test::PaymentAddressB0);

  unbindWallet();
  ASSERT_EQ(bindFileWalletId(), "");
  // Now the document does not parse while the companion is still there, so the failure is reported
  // as a lock.
  writeText(root() + "/wallets/B/wallet.json", "{\"unreadable\": ");
  kivo = kivoAnswers({"approve", "B"});
  EXPECT_EQ(connectWallet(Quick), Locked);
  EXPECT_EQ(test::waitProcess(kivo), 0);
  // Takes the companion away and leaves the broken document. The same failed load now ends as
  // NotLoaded, so the companion alone makes the difference.
  ASSERT_EQ(kivoSim({"unlock", "--wallet", "B"}), 0);
  kivo = kivoAnswers({"approve", "B"});
  EXPECT_EQ(connectWallet(Quick), NotLoaded);
  EXPECT_EQ(test::waitProcess(kivo), 0);
}

TEST_F(WalletAccessTest, ApprovalWithoutAWalletChecksTheOlderFileForALock) {
  twoWalletVault();
  // An approval without an id points at no vault wallet, so the older single-wallet file is the
  // one looked at. As it is locked, the user reads the lock message and not that of a failed load,
  // although A and B are both unlocked.
  ASSERT_EQ(kivoSim({"single", "--mnemonic", test::MnemonicA}), 0);
  ASSERT_EQ(kivoSim({"lock", "--single", "--password", "pw"}), 0);
  test::ChildProcess kivo = kivoAnswers({"approve"});
  EXPECT_EQ(connectWallet(Quick), Locked);
  EXPECT_EQ(test::waitProcess(kivo), 0);
}

TEST_F(WalletAccessTest, NoAnswerTimesOutAfterTheConfiguredPollsAndKeepsTheRequest) {
  twoWalletVault();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connectWallet({std::chrono::milliseconds(20), 15}), TimedOut);
  // 15 polls of 20 ms make at least 300 ms. Only the lower bound is checked, since a busy machine
  // may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15 * 20));
  const std::vector<std::string> files = connectFiles();
  // One file is the request alone: no reply came, and the time-out does not clear the request
  // away.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find(".req.json"), std::string::npos);
}

TEST_F(WalletAccessTest, AConnectedProgramDoesNotAskKivoAgain) {
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicA, "--id", "A"}), 0);
  initAppBinding("/opt/quillmere", "Quillmere");  // the only wallet: bound at start-up
  // Nobody answers here, so a connect that asked would time out after its single poll and leave a
  // request in the folder. Connected and an empty folder show that the bound wallet was tried
  // first.
  EXPECT_EQ(connectWallet({std::chrono::milliseconds(1000), 1}), Connected);
  EXPECT_TRUE(connectFiles().empty());
  EXPECT_EQ(loadBoundWallet().status, WalletLoad::Connected);
}

TEST_F(WalletAccessTest, TheWindowCanAskWhileTheConnectWaitsForKivo) {
  // The second wallet is there only to keep start-up from binding A by itself.
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicA, "--id", "A", "--mnemonic",
                     test::MnemonicB}),
            0);
  initAppBinding("/opt/quillmere", "Quillmere");
  // The reply is held back for 300 ms and the loop below asks for 200 ms, so its calls should fall
  // into the wait and find nothing bound.
  test::ChildProcess kivo = kivoAnswers({"approve", "A"}, {"--delay", "300ms"});
  // Written by the worker and read only after the join, which makes the plain variable enough.
  ConnectResult result;
  std::thread worker([&] { result = connectWallet(Quick); });
  int answers = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until) {
    const WalletRead wallet = loadBoundWallet();
    EXPECT_EQ(wallet.status, WalletLoad::Unbound);
    EXPECT_EQ(wallet.view.payment_address, "");
    ++answers;
  }
  worker.join();
  EXPECT_EQ(result, Connected);
  // If connectWallet kept loadBoundWallet out during its wait, the first call would last until
  // Kivo's reply and the count would stay near 1.
  EXPECT_GT(answers, 10);
  EXPECT_EQ(test::waitProcess(kivo), 0);
  EXPECT_EQ(loadBoundWallet().view.payment_address, test::PaymentAddressA0);
}

TEST_F(WalletAccessTest, AKeyOnlyWalletGivesItsKeysButIsNotConnected) {
  ASSERT_EQ(kivoSim({"create", "--priv", test::PaymentPrivA0, "--paymail", " Carol ", "--id", "C"}),
            0);
  initAppBinding("/opt/quillmere", "Quillmere");
  const WalletRead wallet = loadBoundWallet();
  EXPECT_EQ(wallet.status, WalletLoad::KeyOnly);
  EXPECT_FALSE(wallet.view.connected);
  EXPECT_EQ(wallet.view.payment_address,
            test::PaymentAddressA0);  // the same key as wallet A's first payment key
  // A wallet with only a private key has no separate identity key, so its payment public key
  // stands in for it.
  EXPECT_EQ(wallet.view.identity_pubkey, test::PaymentPubA0);
  // The stored text goes in front of the domain as it is, spaces and capital included; the
  // trimming and lower-casing seen with a mnemonic wallet do not happen here.
  EXPECT_EQ(wallet.view.house_paymail, " Carol @" + std::string(HouseDomain));
}

TEST_F(WalletAccessTest, AWalletWithoutPaymailTakesTheLabelItsIdentityOwns) {
  // Has to be in place before the load, which looks up the wallet's identity key among the
  // registered names.
  writeText(root() + "/orbisdale_paymail.json",
            Json{{"names", {{"bob", {{"pubkey", test::IdentityB}}}}}}.dump());
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicB, "--id", "B"}), 0);
  initAppBinding("/opt/quillmere", "Quillmere");
  EXPECT_EQ(loadBoundWallet().view.house_paymail, "bob@" + std::string(HouseDomain));
  // The label found is written back to the wallet file and the vault registry, so both agree with
  // the view.
  EXPECT_EQ(parseJson(readText(root() + "/wallets/B/wallet.json"))["paymail"], "bob");
  EXPECT_EQ(vaultRegistry()["wallets"][0]["name"], "bob");
}

// "Ann+1" is claimed as "ann1", lower-cased and without the plus. The view, the house registry and
// the vault name must all use that form; a view built from the text in the file would name a label
// that was not registered.
TEST_F(WalletAccessTest, TheLabelAsClaimedIsTheOneTheSiteAndTheVaultAreGiven) {
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicA, "--id", "A", "--paymail", "Ann+1"}),
            0);
  initAppBinding("/opt/quillmere", "Quillmere");
  EXPECT_EQ(loadBoundWallet().view.house_paymail, "ann1@" + std::string(HouseDomain));
  const Json names = houseRegistry()["names"];
  // Comparing the whole object also shows that no second entry was made under the unclaimed
  // spelling.
  EXPECT_EQ(names,
            Json({{"ann1", {{"pubkey", test::IdentityA}, {"address", test::PaymentAddressA0}}}}));
  EXPECT_EQ(vaultRegistry()["wallets"][0]["name"], "ann1");
}

TEST_F(WalletAccessTest, NoWalletNoPaymail) {
  initAppBinding("/opt/quillmere", "Quillmere");
  const WalletRead wallet = loadBoundWallet();
  EXPECT_EQ(wallet.status, WalletLoad::Unbound);
  EXPECT_EQ(wallet.view.house_paymail, "");
  EXPECT_EQ(wallet.view.identity_pubkey, "");
}

TEST_F(WalletAccessTest, UnbindForgetsTheWalletAndTheNextConnectAsksKivo) {
  ASSERT_EQ(kivoSim({"create", "--mnemonic", test::MnemonicA, "--id", "A"}), 0);
  initAppBinding("/opt/quillmere", "Quillmere");
  ASSERT_EQ(loadBoundWallet().status, WalletLoad::Connected);
  unbindWallet();
  EXPECT_FALSE(exists(bindFile()));
  const WalletRead wallet = loadBoundWallet();
  EXPECT_EQ(wallet.status, WalletLoad::Unbound);
  // The wallet was loaded a moment ago, so an empty address shows that unbinding also drops the
  // keys held in memory.
  EXPECT_EQ(wallet.view.payment_address, "");
  // The vault still has only this one wallet, yet connect does not bind it again by itself: it
  // writes a request and, with no answer in two polls, times out.
  EXPECT_EQ(connectWallet({std::chrono::milliseconds(5), 2}), TimedOut);
  EXPECT_EQ(connectFiles().size(), 1u);
}

// Blanks and line ends around the text go, then a leading @ or $, then the next @ with all behind
// it; the rest is lower-cased. "@@" leaves nothing, and the blank inside " e f " stays.
TEST(NormalisePaymailLabel, CutsTheLabelOutOfAnyPaymailText) {
  struct Case {
    std::string text;
    std::string label;
  } cases[] = {
      {"  @Alice@other.example ", "alice"},
      {"$bob\r\n", "bob"},
      {"@@", ""},
      {"Carol", "carol"},
      {"d@", "d"},
      {" e f ", "e f"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalisePaymailLabel(c.text), c.label) << c.text;
}

}  // namespace
}  // namespace quillmere
