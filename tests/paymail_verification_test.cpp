// The checks of a published name that come before any network traffic: the wallet, the name
// and the house domain. The steps that talk to a paymail host run in the net suite.
#include "paymail/published_name.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "core/ascii_text.h"
#include "quillmere/build_config.h"
#include "test_support.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"
#include "wallet/wallet_state.h"

namespace quillmere {
namespace {

const std::string Key = test::IdentityA;
const std::string Address = test::PaymentAddressA0;

class VerifyPublishedNameTest : public test::WalletTest {
 protected:
  // A loaded mnemonic wallet as the wallet access operations see it, without a wallet file:
  // real wallets always derive both values, so only this way can one be missing.
  static void loadedWallet(const std::string& key, const std::string& address) {
    std::lock_guard lock(walletMutex());
    appBinding().bound_wallet_id = "A";
    WalletState& state = walletState();
    state.is_hd = true;
    state.mnemonic = "not read";
    state.payment_priv_hex = std::string(64, '1');
    state.payment_address = address;
    state.identity_pub_hex = key;
  }
  static std::string verify(const std::string& name) {
    std::string message = "stale";
    EXPECT_FALSE(verifyPublishedName(name, loadBoundWallet().view, message)) << name;
    return message;
  }
};

TEST_F(VerifyPublishedNameTest, WithoutAWalletNothingElseIsLookedAt) {
  EXPECT_EQ(verify("bob@shop.test"), "Connect a Kivo wallet first.");
  EXPECT_EQ(verify("not a name"), "Connect a Kivo wallet first.");
}

TEST_F(VerifyPublishedNameTest, ANameThatDoesNotParseIsNoPaymail) {
  loadedWallet(Key, Address);
  for (const char* name :
       {"", "bob", "bob@", "@shop.test", "bob@@shop.test", "b o b@shop.test", "bob@shop"})
    EXPECT_EQ(verify(name), "That name is not a paymail.") << name;
}

TEST_F(VerifyPublishedNameTest, AHouseNameIsRefusedBeforeTheWalletIsRead) {
  const std::string upper = toUpperAscii(HouseDomain);
  loadedWallet("", "1short");
  EXPECT_EQ(verify("bob@" + std::string(HouseDomain)), "The house paymail stays on Kivo.");
  EXPECT_EQ(verify("\tBob@" + upper + " "), "The house paymail stays on Kivo.");
  // A name merely below the house domain is somebody's site.
  EXPECT_EQ(verify("bob@www." + std::string(HouseDomain)), "This Kivo has no payment address yet.");
}

TEST_F(VerifyPublishedNameTest, AWalletWithoutKeyOrAddressFailsBeforeAnyLookup) {
  const struct {
    std::string key;
    std::string address;
  } cases[] = {
      {"", Address},
      {Key.substr(0, 64), Address},
      {Key + "00", Address},
      {Key, Address.substr(0, 25)},
  };
  for (const auto& c : cases) {
    test::forgetWallet();
    loadedWallet(c.key, c.address);
    EXPECT_EQ(verify("bob@shop.test"), "This Kivo has no payment address yet.") << c.key;
  }
  EXPECT_FALSE(test::exists(root() + "/payname/payname.json"));
}

}  // namespace
}  // namespace quillmere
