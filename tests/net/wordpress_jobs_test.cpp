// The program's install, publish and remove jobs, end to end against the real WordPress of
// scripts/wordpress: the package the install job writes is the one WordPress installs, and a
// published name is proven over the paymail protocol against the plugin itself.
#include <mutex>
#include <string>
#include <vector>

#include "paymail/payname_record.h"
#include "platform/platform.h"
#include "plugin/install_job.h"
#include "plugin/zip_writer.h"
#include "site/publish_job.h"
#include "site/remove_job.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"
#include "wordpress_site.h"

namespace quillmere {
namespace {

using test::rawRequest;

constexpr const char* Status = "/wp-json/quillmere/v1/status";

class WordPressJobsTest : public test::WordPressTest {
 protected:
  void SetUp() override {
    WordPressTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    reset();
    // The vault as Kivo makes it, with a house name: its only wallet is bound at start-up.
    test::ChildProcess kivo = test::startProcess(
        {QUILLMERE_KIVO_SIM, "create", "--mnemonic", test::MnemonicA, "--paymail", "shopper"});
    ASSERT_EQ(test::waitProcess(kivo), 0);
    initAppBinding("/opt/quillmere", "Quillmere");
    ASSERT_EQ(loadBoundWallet().status, WalletLoad::Connected);
  }
  void TearDown() override {
    if (!IsSkipped()) reset();
    WordPressTest::TearDown();
  }
  static void reset() { test::forgetWallet(); }
  JobInputs inputs(const std::string& alias, const std::string& site = "shop.test") const {
    return {alias, site, wp().admin.login, SecretString(wp().admin.password), {}};
  }
  std::string siteAliases() const {
    const Json status = rawRequest("GET", url(Status)).json();
    return status.is_object() ? status.value("alias", std::string("(none)")) : "(no status)";
  }
  std::string zipPath() const { return root() + "/payname/quillmere.zip"; }
  // The access log's lines since offset.
  std::string accessSince(std::size_t offset) const {
    return test::textFrom(wp().accessLog, offset);
  }
};

TEST_F(WordPressJobsTest, InstallJobWritesThePackageUntilWordPressRunsIt) {
  const std::string upload =
      "Quillmere.zip is selected in the folder that opened. Upload it, activate it, then press "
      "Install plugin again.";
  for (const char* off : {"deactivate", "uninstall"}) {
    SCOPED_TRACE(off);
    ASSERT_TRUE(test::wordpressControl(wp(), {off}));
    platform::removeFile(zipPath());
    const InstallResult result = installPluginJob("Shop.Test");
    EXPECT_EQ(result.status, upload);
    EXPECT_TRUE(result.showPackage);
    EXPECT_TRUE(test::readText(zipPath()) == pluginZipBytes(platform::embeddedPluginText()));

    // The user uploads that very file and activates it; WordPress's own installer unpacks it.
    ASSERT_TRUE(test::wordpressControl(wp(), {"install-plugin", zipPath()}));
    ASSERT_TRUE(test::wordpressControl(wp(), {"activate"}));
    EXPECT_EQ(test::readText(wp().pluginFolder + "/quillmere.php"),
              std::string(platform::embeddedPluginText()));

    platform::removeFile(zipPath());
    const InstallResult again = installPluginJob("https://shop.test/");
    EXPECT_EQ(again.status, "Plugin is on the site.");
    EXPECT_FALSE(again.showPackage);
    EXPECT_FALSE(test::exists(zipPath()));
  }
}

// The name goes to the site, then is checked the way a payer finds it: the SRV record or the
// domain itself, the well-known document, the key and a payment destination from the plugin.
TEST_F(WordPressJobsTest, PublishedNameIsVerifiedOverPaymailThenRemoved) {
  struct Case {
    const char* what;
    std::vector<test::DnsRecord> records;
    std::string alias;
    std::string documentHost;  // where the well-known document is fetched
  };
  const std::vector<Case> cases = {
      {"SRV record to the site's other name",
       {test::srvRecord("_bsvalias._tcp.shop.test", 10, 0, 443, "www.shop.test")},
       "alice",
       "www.shop.test"},
      {"no SRV record: the domain itself", {}, "bob", "shop.test"},
      {"SRV record to a host that does not answer",
       {test::srvRecord("_bsvalias._tcp.shop.test", 10, 0, 443, "srv1.test")},
       "carol",
       "shop.test"},
      {"a name with a plus", {}, "shop+tips", "shop.test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test::setDnsRecords(c.records));
    const std::size_t logStart = test::fileSize(wp().accessLog);
    const std::string paymail = c.alias + "@shop.test";

    EXPECT_EQ(publishNameJob(inputs(c.alias)), "Kivo kept " + paymail + ".");
    EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), paymail);
    const Json rows = test::storedOption(wp())["value"]["rows"];
    EXPECT_EQ(rows, Json::array({{{"alias", c.alias},
                                  {"pubkey", test::IdentityA},
                                  {"address", test::PaymentAddressA0},
                                  {"house", "shopper@kivo.example"}}}));
    const std::string log = accessSince(logStart);
    for (const std::string& line :
         {c.documentHost + " 443 GET /.well-known/bsvalias 200",
          "shop.test 443 GET " + test::restPath(wp(), "/quillmere/v1/id/" + c.alias) + " 200",
          "shop.test 443 POST " + test::restPath(wp(), "/quillmere/v1/address/" + c.alias) + " 200",
          "shop.test 443 POST " + test::restPath(wp(), "/quillmere/v1/name") + " 200"}) {
      EXPECT_NE(log.find(line), std::string::npos) << line << " not in\n" << log;
    }

    EXPECT_EQ(removeNameJob(inputs(c.alias)), "Removed " + paymail + ".");
    EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), "");
    EXPECT_EQ(siteAliases(), "");
  }
}

TEST_F(WordPressJobsTest, PublishListsTheOtherNamesOfTheSite) {
  ASSERT_TRUE(
      test::wordpressControl(wp(), {"option-set", Json({{"rows",
                                                         {{{"alias", "bob"},
                                                           {"pubkey", test::IdentityA},
                                                           {"address", test::PaymentAddressA0},
                                                           {"house", ""}},
                                                          {{"alias", "carol"},
                                                           {"pubkey", test::IdentityA},
                                                           {"address", test::PaymentAddressA0},
                                                           {"house", ""}}}}})
                                                      .dump()}));
  EXPECT_EQ(publishNameJob(inputs("alice")),
            "Kivo kept alice@shop.test. Still on the site: bob@shop.test, carol@shop.test.");
  // By e-mail address in place of the login name, and again for a name already there.
  JobInputs byEmail = inputs("alice");
  byEmail.user = wp().admin.email;
  EXPECT_EQ(publishNameJob(byEmail),
            "Kivo kept alice@shop.test. Still on the site: bob@shop.test, carol@shop.test.");
  EXPECT_EQ(siteAliases(), "bob carol alice");
}

TEST_F(WordPressJobsTest, JobsShowWhatTheSiteRefused) {
  const std::string notAdmin = "That user is not an Administrator.";
  const std::string wrong = "WordPress refused that application password.";
  const std::string install = "Press Install plugin and upload the zip over the one on the site.";
  struct Case {
    const char* what;
    bool publish;
    std::string user;     // empty: the administrator
    std::string pass;     // empty: the user's own
    const char* control;  // run before the job, or null
    std::string text;
  };
  const std::vector<Case> cases = {
      {"publish as the editor", true, "editor", "", nullptr, notAdmin},
      {"remove as the editor", false, "editor", "", nullptr, notAdmin},
      {"publish with a wrong password", true, "", "abcd efgh ijkl mnop qrst uvwx", nullptr, wrong},
      {"remove with a wrong password", false, "", "abcd efgh ijkl mnop qrst uvwx", nullptr, wrong},
      {"publish as an unknown user", true, "nobody", "", nullptr,
       "WordPress does not know that user. Use the username from the profile page."},
      {"publish with the plugin off", true, "", "", "deactivate", install},
      {"remove with the plugin gone", false, "", "", "uninstall", install},
  };
  const Json before = {{"rows",
                        {{{"alias", "alice"},
                          {"pubkey", test::IdentityA},
                          {"address", test::PaymentAddressA0},
                          {"house", ""}}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test::wordpressControl(wp(), {"reset", wp().pluginZip}));
    ASSERT_TRUE(test::wordpressControl(wp(), {"option-set", before.dump()}));
    if (c.control) {
      ASSERT_TRUE(test::wordpressControl(wp(), {c.control}));
    }
    JobInputs in = inputs("alice");
    if (c.user == "editor") {
      in.user = wp().editor.login;
      in.pass = wp().editor.password;
    } else if (!c.user.empty()) {
      in.user = c.user;
    }
    if (!c.pass.empty()) in.pass = c.pass;
    EXPECT_EQ(c.publish ? publishNameJob(in) : removeNameJob(in), c.text);
    EXPECT_EQ(test::storedOption(wp())["value"], before);
    EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), "");
  }
}

// www.shop.test drops the Authorization header. The site reports its own host, so the name is
// verified and recorded on shop.test; removing through www.shop.test takes the name off the
// site but forgets only the typed host's record.
TEST_F(WordPressJobsTest, JobsWorkThroughAServerThatDropsAuthorization) {
  EXPECT_EQ(publishNameJob(inputs("alice", "www.shop.test")), "Kivo kept alice@shop.test.");
  EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), "alice@shop.test");

  EXPECT_EQ(removeNameJob(inputs("alice", "https://www.shop.test")),
            "Removed alice@www.shop.test.");
  EXPECT_EQ(siteAliases(), "");
  EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), "alice@shop.test");

  EXPECT_EQ(removeNameJob(inputs("alice")), "Removed alice@shop.test.");
  EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), "");
}

// A WordPress in a folder of its host never sees the host's /.well-known/bsvalias, so no payer
// could find a name published there: its status says where it is installed, and the publish
// job says so in one line and sends nothing.
TEST_F(WordPressJobsTest, PublishSaysWhenWordPressIsInAFolder) {
  ASSERT_FALSE(wp().blogSite.empty()) << "scripts/wordpress serves no WordPress in /blog";
  test::WordPressSite blog = wp();
  blog.control = wp().blogControl;
  const Json status =
      rawRequest("GET", test::siteUrl(wp(), wp().blogSite, "/wp-json/quillmere/v1/status")).json();
  EXPECT_EQ(status["home"], "https://shop.test/blog");
  EXPECT_EQ(status["login"], "names");

  const std::size_t logStart = test::fileSize(wp().accessLog);
  for (const char* typed : {"shop.test/blog", "https://shop.test/blog/"}) {
    SCOPED_TRACE(typed);
    const JobInputs in = {
        "alice", typed, wp().blogAdmin.login, SecretString(wp().blogAdmin.password), {}};
    EXPECT_EQ(publishNameJob(in),
              "WordPress is in /blog on shop.test, but payers look for the name at the root of "
              "shop.test, so it would not be found.");
  }
  EXPECT_EQ(accessSince(logStart).find(" POST "), std::string::npos) << accessSince(logStart);
  EXPECT_EQ(test::storedOption(blog)["exists"], false);
  EXPECT_EQ(paynamesOfWallet(loadBoundWallet().view), "");
}

}  // namespace
}  // namespace quillmere
