// The checks the publish and remove jobs make before they talk to the site. Each case here
// ends without any network traffic: the site addresses point at a name that does not
// resolve, so a request would fail differently.
#include <mutex>
#include <string>

#include "core/json_file.h"
#include "site/publish_job.h"
#include "site/remove_job.h"
#include "test_support.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"

namespace quillmere {
namespace {

// Drives publishNameJob and removeNameJob with inputs that must be refused and compares the exact
// text shown to the user. A connected wallet is set up on disk by connectWallet, and inputs fills
// in a site and login so that a case can spoil one field at a time. The texts also fix the order
// of the publish checks: wallet, name, site, then login.
class SiteJobsTest : public test::WalletTest {
 protected:
  // The id in wallets.json matches the folder name under wallets, and both files are written
  // before the binding is set up.
  void connectWallet(const Json& wallet) {
    test::writeText(root() + "/wallets.json", R"({"wallets": [{"id": "1"}]})");
    test::writeText(root() + "/wallets/1/wallet.json", wallet.dump());
    initAppBinding("/opt/quillmere", "Quillmere");
  }
  // The defaults pass the site and login checks, so a case naming only an alias tests the alias.
  static JobInputs inputs(std::string alias, std::string site = "shop.invalid",
                          std::string user = "admin", std::string pass = "abcd efgh") {
    return {std::move(alias), std::move(site), std::move(user), SecretString(pass), {}};
  }
};

// With all four fields empty, every later check would fail too, so getting the wallet text shows
// that this check comes first.
TEST_F(SiteJobsTest, PublishingNeedsAConnectedWalletBeforeAnythingElse) {
  EXPECT_EQ(publishNameJob(inputs("", "", "", "")), "Connect a Kivo wallet first.");
  // A key-only wallet is not connected.
  connectWallet({{"priv", "f55396199026d5ce4254e139f9eb4165f52f24eb634372fac7bdff8c075bba12"}});
  EXPECT_EQ(publishNameJob(inputs("alice")), "Connect a Kivo wallet first.");
}

TEST_F(SiteJobsTest, PublishingChecksTheNameTheSiteAndTheLogin) {
  connectWallet({{"mnemonic", test::MnemonicA}});
  // 64 characters is the longest name accepted: alone it gets as far as the site check, and with
  // "b" added, 65 in all, it is refused as a name.
  const std::string name64(64, 'a');
  // A row expecting the site text also proves its name was accepted, as "a.b_c+d-e" does for the
  // allowed punctuation. A row expecting the login text proves both name and site were.
  struct Case {
    JobInputs in;
    std::string text;
  } cases[] = {
      {inputs(""), "Type the name. Letters, numbers, and . _ + -"},
      {inputs(name64 + "b"), "Type the name. Letters, numbers, and . _ + -"},
      {inputs("al ice"), "Type the name. Letters, numbers, and . _ + -"},
      {inputs("al@ice"), "Type the name. Letters, numbers, and . _ + -"},
      {inputs(".."), "Type the name. Letters, numbers, and . _ + -"},
      {inputs(name64, "localhost"), "Add the site in settings. It needs https."},
      {inputs("a.b_c+d-e", "http://shop.invalid"), "Add the site in settings. It needs https."},
      {inputs("alice", "shop.invalid:8443"), "Add the site in settings. It needs https."},
      {inputs("alice", ""), "Add the site in settings. It needs https."},
      // Refused before any connection is tried, not "The site did not answer."
      {inputs("alice", "shop\\invalid.test"), "Add the site in settings. It needs https."},
      {inputs("alice", "shop.invalid", "admin", ""),
       "Add the WordPress user and application password in settings."},
      {inputs("alice", "shop.invalid", "", "pass"),
       "Add the WordPress user and application password in settings."},
  };
  // The failure label shows the alias and site but leaves out the password.
  for (const Case& c : cases)
    EXPECT_EQ(publishNameJob(c.in), c.text) << c.in.alias << " " << c.in.site;
}

// No wallet is connected here, so a wallet check in the remove job would change these texts.
// Unlike publishing, a bad site and a missing login share one message.
TEST_F(SiteJobsTest, RemovingChecksTheNameAndTheLoginButNeedsNoWallet) {
  struct Case {
    JobInputs in;
    std::string text;
  } cases[] = {
      {inputs(""), "Type the name to remove."},
      {inputs("a b"), "Type the name to remove."},
      {inputs("."), "Type the name to remove."},
      {inputs("alice", "http://shop.invalid"), "Add the site login in settings."},
      {inputs("alice", "shop.invalid\\x"), "Add the site login in settings."},
      {inputs("alice", "shop.invalid", ""), "Add the site login in settings."},
      {inputs("alice", "shop.invalid", "admin", ""), "Add the site login in settings."},
  };
  for (const Case& c : cases) EXPECT_EQ(removeNameJob(c.in), c.text) << c.in.alias;
}

}  // namespace
}  // namespace quillmere
