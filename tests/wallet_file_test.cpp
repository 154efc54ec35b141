// Loading the bound wallet's file, taking over Kivo's later changes, and saving it back.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/json_file.h"
#include "test_support.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_file.h"
#include "wallet/wallet_state.h"

namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

constexpr const char* WalletId = "1734000000001";

class WalletFileTest : public test::UnboundTest {
 protected:
  // The wallet state is shared by the whole process, and loadWallet takes a loaded wallet for
  // granted. It is therefore wiped before and after each test, or one test's keys would answer for
  // the next. The binding names a wallet whose file does not exist yet; each test writes its own.
  void SetUp() override {
    UnboundTest::SetUp();
    wipeWalletState(walletState());
    initAppBinding("/opt/quillmere", "Quillmere");
    bindWallet(WalletId);
  }
  void TearDown() override {
    wipeWalletState(walletState());
    UnboundTest::TearDown();
  }
  std::string walletPath() const { return root() + "/wallets/" + WalletId + "/wallet.json"; }
  void writeWallet(const Json& doc) { writeText(walletPath(), doc.dump(2)); }
  // Members in extra are laid over the mnemonic, so a test states only what matters to it.
  static Json mnemonicDoc(Json extra = Json::object()) {
    Json doc = {{"mnemonic", test::MnemonicA}};
    doc.update(extra);
    return doc;
  }
  // The house registry with one label owned by the test identity, to see what the loader
  // reports to it.
  void ownHouseLabel() {
    writeText(root() + "/orbisdale_paymail.json",
              Json{{"names", {{"alice", {{"pubkey", test::IdentityA}}}}}}.dump(2));
  }
  std::string reportedOrdAddress() {
    Json registry = parseJson(readText(root() + "/orbisdale_paymail.json"));
    // Empty until a load has reported an address. Call ownHouseLabel first, since the lookup
    // counts on the "alice" entry being there.
    return registry["names"]["alice"].value("ordAddress", "");
  }
  WalletState& state() { return walletState(); }
};

TEST_F(WalletFileTest, TheWalletFileIsTheBoundWalletsOrTheOlderFile) {
  EXPECT_EQ(walletFilePath(), walletPath());
  // Clears the id in memory only, which is enough: the path is worked out from the binding at each
  // call.
  appBinding().bound_wallet_id.clear();
  EXPECT_EQ(walletFilePath(), root() + "/orbisdale_kivo.json");
}

TEST_F(WalletFileTest, AMnemonicWalletLoadsWithItsKeys) {
  ownHouseLabel();
  writeWallet(mnemonicDoc({{"paymail", "alice"}, {"ord_avatar", "av"}, {"backup", true}}));
  ASSERT_TRUE(loadWallet());
  EXPECT_TRUE(state().is_hd);
  EXPECT_TRUE(state().backup);
  EXPECT_EQ(state().payment_address, test::PaymentAddressA0);
  EXPECT_EQ(state().payment_priv_hex, test::PaymentPrivA0);
  EXPECT_EQ(state().payment_pub_hex, test::PaymentPubA0);
  EXPECT_EQ(state().identity_pub_hex, test::IdentityA);
  EXPECT_EQ(state().identity_address, test::IdentityAddressA);
  EXPECT_EQ(state().paymail, "alice");
  EXPECT_EQ(state().ord_avatar, "av");
  // Loading has a side effect outside the state: it records the wallet's ordinals address under
  // the label that its identity key owns.
  EXPECT_EQ(reportedOrdAddress(), test::OrdinalsAddressA0);
}

TEST_F(WalletFileTest, TheCountersChooseThePaymentAndOrdinalsKeys) {
  // recv[1] is the upper limit for the payment key's index and recv[5] is the index of the
  // ordinals key. With recv[1] = 3 and recv[5] = 2 the wallet shows payment address 3 and reports
  // ordinals address 2.
  struct Case {
    Json members;
    // Six slots whatever the file holds: a short list is filled up with zeros, entries past the
    // sixth are dropped, and one that is not a whole number counts as 0. So [1, "4", 3.5, 4, 5, 0,
    // 7, 8] loads as 1, 0, 0, 4, 5, 0.
    std::array<std::uint32_t, 6> recv;
    // The index in use: "show" when it is a number, but no higher than recv[1]; otherwise recv[1]
    // itself. 7 with recv[1] = 3 becomes 3, 3 with recv[1] = 4 stays 3, and the text "2" is
    // treated as missing.
    std::uint32_t show;
    const char* payment;
    const char* ordinals;
  } cases[] = {
      {Json::object(), {0, 0, 0, 0, 0, 0}, 0, test::PaymentAddressA0, test::OrdinalsAddressA0},
      {{{"recv", {0, 3, 0, 0, 0, 2}}, {"show", 7}},
       {0, 3, 0, 0, 0, 2},
       3,
       test::PaymentAddressA3,
       test::OrdinalsAddressA2},
      {{{"recv", {0, 4, 0, 0, 0, 2}}, {"show", 3}},
       {0, 4, 0, 0, 0, 2},
       3,
       test::PaymentAddressA3,
       test::OrdinalsAddressA2},
      {{{"recv", {0, 3}}}, {0, 3, 0, 0, 0, 0}, 3, test::PaymentAddressA3, test::OrdinalsAddressA0},
      {{{"recv", Json::parse(R"([1, "4", 3.5, 4, 5, 0, 7, 8])")}, {"show", "2"}},
       {1, 0, 0, 4, 5, 0},
       0,
       test::PaymentAddressA0,
       test::OrdinalsAddressA0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members.dump());
    // Without the wipe loadWallet would keep the previous case's wallet. The house registry is
    // written anew as well, so an address reported earlier cannot pass for this case's.
    wipeWalletState(state());
    ownHouseLabel();
    writeWallet(mnemonicDoc(c.members));
    ASSERT_TRUE(loadWallet());
    EXPECT_EQ(state().recv, c.recv);
    EXPECT_EQ(state().show, c.show);
    EXPECT_EQ(state().payment_address, c.payment);
    EXPECT_EQ(reportedOrdAddress(), c.ordinals);
  }
}

TEST_F(WalletFileTest, OrdinalsEntriesTakeTheirDefaultsAndNeedAnOrigin) {
  // The last "vout" is 2^32 + 5, one that does not fit the field.
  writeWallet(mnemonicDoc({{"ord_owned", Json::parse(R"([
      {"origin": "o1", "vout": 2, "type": "bsv-20", "amt": "5"},
      {"txid": "no origin"},
      "not an object",
      {"origin": "o2", "hidden": true, "created": false, "vout": 4294967301}])")}}));
  ASSERT_TRUE(loadWallet());
  // The entry without an origin and the one that is no object are passed over, and the load still
  // succeeds.
  ASSERT_EQ(state().ord_owned.size(), 2u);
  const OrdItem& first = state().ord_owned[0];
  EXPECT_EQ(first.origin, "o1");
  EXPECT_EQ(first.vout, 2u);
  EXPECT_EQ(first.type, "bsv-20");
  EXPECT_EQ(first.amt, "5");
  EXPECT_FALSE(first.hidden);
  // The two flags have opposite defaults when missing: hidden is false, created is true.
  EXPECT_TRUE(first.created);
  EXPECT_TRUE(state().ord_owned[1].hidden);
  EXPECT_FALSE(state().ord_owned[1].created);
  EXPECT_EQ(state().ord_owned[1].vout, 5u);  // the low 32 bits
}

TEST_F(WalletFileTest, AKeyOnlyWalletLoadsFromItsPrivateKey) {
  writeWallet({{"priv", test::PaymentPrivA0}, {"paymail", "bob"}});
  ASSERT_TRUE(loadWallet());
  EXPECT_FALSE(state().is_hd);
  // The file gives only the private key; public key and address are derived from it. There is no
  // seed to derive an identity from, so that stays empty.
  EXPECT_EQ(state().payment_pub_hex, test::PaymentPubA0);
  EXPECT_EQ(state().payment_address, test::PaymentAddressA0);
  EXPECT_EQ(state().identity_pub_hex, "");
  EXPECT_EQ(state().paymail, "bob");
}

// What the document states comes before what could be derived: "pub" and "address" are taken over
// as written, and derivation only fills in missing ones.
TEST_F(WalletFileTest, AKeyOnlyWalletKeepsTheKeyAndAddressItStates) {
  writeWallet({{"priv", test::PaymentPrivA0}, {"pub", "02ab"}, {"address", "1Given"}});
  ASSERT_TRUE(loadWallet());
  EXPECT_EQ(state().payment_pub_hex, "02ab");
  EXPECT_EQ(state().payment_address, "1Given");
}

TEST_F(WalletFileTest, BadDocumentsDoNotLoad) {
  // One hex digit short of the 64 that a private key needs.
  const std::string priv63 = std::string(test::PaymentPrivA0).substr(1);
  // A member of the wrong type, such as a text for "backup" or a number for a contact's "dest",
  // fails the whole load. That is stricter than for "recv" and "show", where a bad value falls
  // back to a default.
  const std::string cases[] = {
      "[1, 2]",
      "\"text\"",
      "null",
      "{\"mnemonic\": ",
      "",
      Json{{"priv", priv63}}.dump(),
      Json{{"priv", std::string(64, 'z')}}.dump(),
      Json{{"mnemonic", "abandon abandon abandon"}}.dump(),
      Json{{"mnemonic", test::MnemonicA}, {"backup", "yes"}}.dump(),
      Json{{"priv", 5}}.dump(),
      Json{{"priv", test::PaymentPrivA0}, {"address", false}}.dump(),
      mnemonicDoc({{"ord_owned", {{{"origin", "o"}, {"vout", "1"}}}}}).dump(),
      mnemonicDoc({{"ord_owned", {{{"origin", "o"}, {"hidden", 1}}}}}).dump(),
      mnemonicDoc({{"contacts", {{{"dest", 5}}}}}).dump(),
      R"({"lock": "QV-LOCK1", "ct": "00", "mnemonic": "x"})",
  };
  for (const std::string& text : cases) {
    wipeWalletState(state());
    writeText(walletPath(), text);
    EXPECT_FALSE(loadWallet()) << text;
    EXPECT_EQ(state().payment_address, "") << text;
  }
}

// Each of these fails after the key or the address was read; the next call must read the file
// again and fail again, not take what the failed call left for a loaded wallet.
TEST_F(WalletFileTest, AFailedLoadLeavesNothingThatTheNextCallTakesForAWallet) {
  const std::string priv63 = std::string(test::PaymentPrivA0).substr(1);
  const Json keyOnly = {{"priv", test::PaymentPrivA0}, {"address", test::PaymentAddressA0}};
  // Works on its own copy of the document, so keyOnly stays as it is for the next case.
  auto with = [](Json doc, const char* member, const Json& value) {
    doc[member] = value;
    return doc;
  };
  const Json cases[] = {
      {{"priv", priv63}, {"address", test::PaymentAddressA0}},
      with(keyOnly, "ord_owned", {{{"origin", "o"}, {"vout", "1"}}}),
      with(keyOnly, "contacts", {{{"dest", "bob"}, {"note", 5}}}),
      with(keyOnly, "pub", 7),
      mnemonicDoc({{"contacts", {{{"dest", 5}}}}}),
  };
  for (const Json& doc : cases) {
    SCOPED_TRACE(doc.dump());
    wipeWalletState(state());
    writeWallet(doc);
    EXPECT_FALSE(loadWallet());
    EXPECT_FALSE(loadWallet());
    // The private key has to go too, not just the address: each document here gives the loader
    // usable key material before the member that fails.
    EXPECT_EQ(state().payment_priv_hex, "");
    EXPECT_EQ(state().payment_address, "");
    EXPECT_FALSE(state().is_hd);
  }
}

TEST_F(WalletFileTest, AWalletNestedPastAnyRealOneDoesNotLoad) {
  // Begins with a valid mnemonic, so only the nesting can be the reason for a refusal. It is tried
  // in members the loader reads and in one that belongs to Kivo.
  const std::string start = R"({"mnemonic": ")" + std::string(test::MnemonicA) + "\", ";
  const std::string deep = test::nestedArrays(test::HostileNesting);
  const std::string cases[] = {
      start + R"("contacts": [{"dest": "alice@example.com", "x": )" + deep + "}]}",
      start + R"("ord_owned": [{"origin": "o", "x": )" + deep + "}]}",
      start + R"("kivo_settings": )" + deep + "}",
  };
  for (const std::string& text : cases) {
    wipeWalletState(state());
    writeText(walletPath(), text);
    // On a small stack, code that calls itself once per level would crash here instead of
    // returning false.
    test::onSmallStack([&] { EXPECT_FALSE(loadWallet()); });
    EXPECT_EQ(state().payment_address, "");
  }
}

TEST_F(WalletFileTest, NothingLoadsWithoutABoundWalletOrAFile) {
  EXPECT_FALSE(loadWallet());  // no file yet
  // The older file holds a wallet that could be loaded, and with the id cleared walletFilePath
  // points at it. loadWallet still refuses, because it asks for a bound wallet first.
  writeText(root() + "/orbisdale_kivo.json", mnemonicDoc().dump());
  appBinding().bound_wallet_id.clear();
  EXPECT_FALSE(loadWallet());
}

TEST_F(WalletFileTest, TextAfterTheDocumentIsIgnored) {
  // Reading stops at the end of the first complete document, so left-over text behind it does no
  // harm.
  writeText(walletPath(), mnemonicDoc().dump() + "\n{garbage");
  EXPECT_TRUE(loadWallet());
}

TEST_F(WalletFileTest, AnInvalidMnemonicLeavesItInTheStateAsNotHd) {
  // "zoo" is itself a word of the BIP-39 list, so the phrase fails on its checksum and not on an
  // unknown word.
  const std::string wrongLast =
      std::string(test::MnemonicA).replace(std::string(test::MnemonicA).rfind(' ') + 1, 5, "zoo");
  writeWallet({{"mnemonic", wrongLast}});
  EXPECT_FALSE(loadWallet());
  EXPECT_EQ(std::string_view(state().mnemonic), wrongLast);
  EXPECT_FALSE(state().is_hd);
}

TEST_F(WalletFileTest, ALoadedWalletIsNotReadAgain) {
  writeWallet(mnemonicDoc({{"paymail", "alice"}}));
  ASSERT_TRUE(loadWallet());
  writeWallet(mnemonicDoc({{"paymail", "changed"}, {"recv", {0, 3}}}));
  // True here means that a wallet is in the state, not that the file was read. Later changes to
  // the file come in through refreshWallet.
  EXPECT_TRUE(loadWallet());
  EXPECT_EQ(state().paymail, "alice");
  EXPECT_EQ(state().recv[1], 0u);
}

TEST_F(WalletFileTest, RefreshTakesOverKivosCountersAvatarAndPaymail) {
  ownHouseLabel();
  writeWallet(
      mnemonicDoc({{"recv", {5, 1, 0, 0, 0, 0}}, {"paymail", "alice"}, {"ord_avatar", "a"}}));
  ASSERT_TRUE(loadWallet());
  ASSERT_EQ(reportedOrdAddress(), test::OrdinalsAddressA0);

  // recv[5] grows but recv[1] does not: no new derivation, so nothing new is reported.
  writeWallet(
      mnemonicDoc({{"recv", {2, 1, 0, 0, 0, 2}}, {"paymail", "carol"}, {"ord_avatar", "b"}}));
  // Each counter takes the larger of state and file: 5 against 2 stays 5, and 0 against 2 becomes
  // 2. A counter that went back could hand out an address already used.
  refreshWallet();
  EXPECT_EQ(state().recv, (std::array<std::uint32_t, 6>{5, 1, 0, 0, 0, 2}));
  EXPECT_EQ(state().paymail, "carol");
  EXPECT_EQ(state().ord_avatar, "b");
  EXPECT_EQ(reportedOrdAddress(), test::OrdinalsAddressA0);

  // recv[1] grows: keys are derived again with the current recv[5]; the payment key stays.
  writeWallet(mnemonicDoc({{"recv", {0, 4, 0, 0, 0, 0}}, {"show", 3}}));
  refreshWallet();
  // The file's zeros do not undo the earlier counts: 5 and 2 stay, and only slot 1 rises, from 1
  // to 4.
  EXPECT_EQ(state().recv, (std::array<std::uint32_t, 6>{5, 4, 0, 0, 0, 2}));
  // Without "show" the payment key sits at recv[1] as loaded; "show" is not read again.
  EXPECT_EQ(state().payment_address, test::PaymentAddressA1);
  EXPECT_EQ(state().show, 1u);
  EXPECT_EQ(reportedOrdAddress(), test::OrdinalsAddressA2);
  EXPECT_EQ(state().paymail, "carol");  // kept: the file has none
  EXPECT_EQ(state().ord_avatar, "");    // cleared: the file has none
}

TEST_F(WalletFileTest, RefreshIgnoresUnreadableAndLockedFiles) {
  writeWallet(mnemonicDoc({{"paymail", "alice"}, {"ord_avatar", "a"}}));
  ASSERT_TRUE(loadWallet());
  // The second text parses and has members worth taking, so only its "lock" member holds it back.
  // It has no avatar, and a refresh that used it would clear "a" and raise recv[0] to 9.
  for (const char* text : {"{broken", R"({"lock": "QV-LOCK1", "paymail": "x", "recv": [9, 9]})"}) {
    writeText(walletPath(), text);
    refreshWallet();
    EXPECT_EQ(state().paymail, "alice") << text;
    EXPECT_EQ(state().ord_avatar, "a") << text;
    EXPECT_EQ(state().recv[0], 0u) << text;
  }
}

TEST_F(WalletFileTest, ASaveWritesOnlyTheMembersItOwns) {
  // Two counters are given and six come back. "kivo_theme" and "priv" are not part of what a save
  // writes, so they are gone from the file afterwards.
  writeWallet(mnemonicDoc({{"recv", {1, 2}}, {"kivo_theme", "dark"}, {"priv", "ignored"}}));
  ASSERT_TRUE(loadWallet());
  ASSERT_TRUE(saveWallet());
  Json saved = parseJson(readText(walletPath()));
  // An empty paymail or avatar and empty lists get no member at all. The identity is stored as an
  // address, and "version" is added by the save.
  Json expected = {{"address", state().payment_address},
                   {"backup", false},
                   {"identity", test::IdentityAddressA},
                   {"mnemonic", test::MnemonicA},
                   {"recv", {1, 2, 0, 0, 0, 0}},
                   {"show", 2},  // without "show" the payment key sits at recv[1]
                   {"version", 2}};
  EXPECT_EQ(saved, expected);
  // The comparison above ignores layout; this one pins the exact text, with an indent of two and
  // the platform's line ends.
  EXPECT_EQ(readText(walletPath()), test::asTextFile(jsonText(expected, 2)));
  // The file holds the mnemonic in plain text, so other users of the machine must not be able to
  // read it.
  EXPECT_TRUE(test::hasOwnerOnlyMode(walletPath()));
}

TEST_F(WalletFileTest, ASavedWalletLoadsBackTheSame) {
  // Picks values that a careless save could lose: a "show" below recv[1], a flag that differs from
  // its default, a contact without a note and one with blanks around it.
  writeWallet(mnemonicDoc(Json::parse(R"({
      "recv": [3, 3, 1, 0, 2, 2], "show": 1, "backup": true, "paymail": "alice",
      "ord_avatar": "img", "contacts": [{"dest": "Bob@Else.example", "note": " hi "}, {"dest": "@x"}],
      "ord_owned": [{"origin": "o1", "txid": "t", "vout": 1, "name": "n", "hidden": false,
                     "created": false}, {"origin": "o2", "hidden": true}]})")));
  ASSERT_TRUE(loadWallet());
  // A copy, because the state itself is wiped before the second load.
  const WalletState before = state();
  ASSERT_TRUE(saveWallet());
  Json saved = parseJson(readText(walletPath()));
  // A flag is written only when it differs from its default: "hidden" false is left out, while
  // "created" false and "hidden" true are kept. Writing and loading must agree on these defaults,
  // or entries would change on the way.
  EXPECT_FALSE(saved["ord_owned"][0].contains("hidden"));
  EXPECT_EQ(saved["ord_owned"][0]["created"], false);
  EXPECT_EQ(saved["ord_owned"][1]["hidden"], true);
  EXPECT_FALSE(saved.contains("priv"));

  // Needed for a real round trip: with the wallet still in the state loadWallet would return true
  // without opening the file.
  wipeWalletState(state());
  ASSERT_TRUE(loadWallet());
  const WalletState& after = state();
  EXPECT_EQ(after.mnemonic, before.mnemonic);
  EXPECT_EQ(after.backup, before.backup);
  EXPECT_EQ(after.recv, before.recv);
  EXPECT_EQ(after.show, before.show);
  EXPECT_EQ(after.payment_priv_hex, before.payment_priv_hex);
  EXPECT_EQ(after.payment_address, before.payment_address);
  EXPECT_EQ(after.identity_pub_hex, before.identity_pub_hex);
  EXPECT_EQ(after.paymail, before.paymail);
  EXPECT_EQ(after.ord_avatar, before.ord_avatar);
  EXPECT_EQ(after.ord_owned, before.ord_owned);
  EXPECT_EQ(after.contacts, before.contacts);
}

TEST_F(WalletFileTest, ASaveRecreatesAMissingWalletFolder) {
  writeWallet(mnemonicDoc());
  ASSERT_TRUE(loadWallet());
  // The wallet now exists only in memory, so the save has to create both folder levels and write
  // the document from the state.
  std::filesystem::remove_all(root() + "/wallets");
  ASSERT_TRUE(saveWallet());
  EXPECT_EQ(parseJson(readText(walletPath()))["mnemonic"], test::MnemonicA);
}

TEST_F(WalletFileTest, AKeyOnlyWalletIsNeverSavedOverItsKey) {
  const std::string text = Json{{"priv", test::PaymentPrivA0}}.dump();
  writeText(walletPath(), text);
  ASSERT_TRUE(loadWallet());
  // A save writes no "priv", so saving a key-only wallet would replace its file with one that
  // lacks the only key. It is refused before the file is touched.
  EXPECT_FALSE(saveWallet());
  EXPECT_EQ(readText(walletPath()), text);
}

TEST_F(WalletFileTest, NoSaveWithoutABoundWallet) {
  writeWallet(mnemonicDoc());
  ASSERT_TRUE(loadWallet());
  appBinding().bound_wallet_id.clear();
  EXPECT_FALSE(saveWallet());
  // With no id the wallet's path is that of the older file. A save that only followed the path
  // would create it there, so the binding is checked first.
  EXPECT_FALSE(exists(root() + "/orbisdale_kivo.json"));
}

}  // namespace
}  // namespace quillmere
