// kivo-sim, the stand-in for Kivo, run as the real executable: what it leaves in the vault
// must be what the program's own readers expect from Kivo.
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "core/hex.h"
#include "core/json_file.h"
#include "platform/platform.h"
#include "test_support.h"
#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/connect_exchange.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"
#include "wallet/sealed.h"


namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

// Standard BIP39 test mnemonics.
const std::string Mnemonic1 = test::MnemonicA;
const std::string Mnemonic2 = test::MnemonicB;
// The private key 1, the smallest valid one, padded to 64 digits. The address passed with it in
// the first test below is the one that belongs to this key.
const std::string PrivHex = "0000000000000000000000000000000000000000000000000000000000000001";

// What one finished run left behind. The tests rely on these exit codes: 0 for success, 1 for a
// well-formed command that is refused, 2 for a bad command line and 3 for the time limit. The -1
// stays when the process could not be started, so it matches none of them.
struct Outcome {
  int exit = -1;
  std::string out;
  std::string err;
};

// Runs kivo-sim as a separate process, so it shares only the environment and the files of the
// vault with the test. run() starts it and waits for its end; a test that must act while kivo-sim
// is running calls start() and later finish() instead.
class KivoSimTest : public test::UnboundTest {
 protected:
  // Here `out` and `err` are the paths of the output files; in Outcome the same names hold their
  // text.
  struct Child {
    test::ChildProcess process;
    int pid = -1;
    std::string out;
    std::string err;
  };

  // Starts kivo-sim with its output in files beside the vault; the environment, and with it
  // LOCALAPPDATA, is ours.
  Child start(std::vector<std::string> args) {
    Child child;
    // A new number for each start, so a child still running in the background never shares its
    // output files with a later one.
    const std::string stem = base() + "/run" + std::to_string(++runs_);
    child.out = stem + ".out";
    child.err = stem + ".err";
    args.insert(args.begin(), QUILLMERE_KIVO_SIM);
    child.process = test::startProcessWritingTo(args, child.out, child.err);
    child.pid = child.process.pid;
    return child;
  }

  // Waits before it reads, because the output is complete only once the process has ended. With a
  // child that did not start there is nothing to wait for, and `exit` keeps its -1.
  Outcome finish(Child& child) {
    Outcome run;
    if (child.pid > 0) run.exit = test::waitProcess(child.process);
    // A Windows console program ends its lines with "\r\n"; the lines are what is compared.
    run.out = test::withUnixLineEnds(readText(child.out));
    run.err = test::withUnixLineEnds(readText(child.err));
    return run;
  }

  Outcome run(std::vector<std::string> args) {
    Child child = start(std::move(args));
    return finish(child);
  }

  std::string walletFile(const std::string& id) const {
    return root() + "/wallets/" + id + "/wallet.json";
  }
  std::string replyFile(const std::string& id) const {
    return root() + "/connect/" + id + ".rep.json";
  }

 private:
  int runs_ = 0;
};

// Splits at "\n". A newline at the end adds no empty line, while a last line without one still
// counts: "a\nb\n" and "a\nb" both give two lines. An empty line in the middle is kept, so tests
// that count lines notice it.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Without a further newline the rest of the text is the last line; `start` then becomes size +
    // 1 and ends the loop.
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// Reads with the program's own reader under the vault lock. The guard lives until the result has
// been made, so no other holder of the lock can change the registry halfway through the read.
Json registryOnDisk() {
  VaultLockGuard guard;
  return readVaultRegistry();
}

// Opens a sealed document with nothing but the standard algorithms, the way Kivo would: a
// document that only kivo-sim itself could open would prove nothing.
std::string openIndependently(const Json& sealed, const std::string& password) {
  // The caller must pass an object that has all these members: operator[] on a const Json cannot
  // add a missing one.
  const Bytes salt = hexDecode(sealed["salt"].get<std::string>());
  const Bytes iv = hexDecode(sealed["iv"].get<std::string>());
  // Not const, because EVP_CIPHER_CTX_ctrl takes the tag through a pointer to non-const data.
  Bytes tag = hexDecode(sealed["tag"].get<std::string>());
  const Bytes ct = hexDecode(sealed["ct"].get<std::string>());
  unsigned char key[32];
  // The iteration count comes from the document itself, as the salt does; the result is the
  // 32-byte key that AES-256 needs.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), sealed["iter"].get<int>(), EVP_sha256(), 32,
                        key) != 1)
    return "(no key)";
  // Frees the context on every way out of the function.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  // GCM adds no padding, so the plain text is exactly as long as the ciphertext.
  std::string plain(ct.size(), '\0');
  int n = 0;
  int tail = 0;
  // The order is fixed by OpenSSL: first the cipher, then the IV length, then key and IV, and the
  // expected tag before the final call. EVP_DecryptFinal_ex returns 1 only if the tag matches;
  // until then the bytes in `plain` are unverified. The && chain stops at the first step that
  // fails.
  const bool ok =
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()),
                          nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, iv.data()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n, ct.data(),
                        static_cast<int>(ct.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                          tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) ==
          1;
  // The text in parentheses can never equal a wallet document, so a failure shows up in the
  // caller's comparison.
  return ok ? plain : "(does not open)";
}

TEST_F(KivoSimTest, CreatedWalletsAreRegisteredInOrderWithTheirDocuments) {
  // One command makes three wallets: each --mnemonic or --priv begins a new one, and the options
  // after it belong to that one. So "alice" goes to the first, --active to the second, and the id,
  // name and address to the third.
  const Outcome created =
      run({"create", "--mnemonic", Mnemonic1, "--paymail", "alice", "--mnemonic", Mnemonic2,
           "--active", "--priv", PrivHex, "--id", "key-1", "--name", "Spare", "--address",
           "1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH"});
  ASSERT_EQ(created.exit, 0) << created.err;
  const std::vector<std::string> ids = lines(created.out);
  ASSERT_EQ(ids.size(), 3u) << created.out;
  // Two fresh ids made in the same run (often the same millisecond) must still differ.
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(ids[2], "key-1");

  // Wallets without --name are called after their place in the registry, "Wallet 1" and "Wallet
  // 2".
  const Json registry = registryOnDisk();
  EXPECT_EQ(registry["wallets"],
            Json::parse(R"([{"id": ")" + ids[0] + R"(", "name": "Wallet 1"}, {"id": ")" + ids[1] +
                        R"(", "name": "Wallet 2"},
                                               {"id": "key-1", "name": "Spare"}])"));
  EXPECT_EQ(registry["active"], ids[1]);

  EXPECT_EQ(parseJson(readText(walletFile(ids[0]))), Json({{"mnemonic", Mnemonic1},
                                                           {"backup", false},
                                                           {"recv", {0, 0, 0, 0, 0, 0}},
                                                           {"show", 0},
                                                           {"version", 2},
                                                           {"paymail", "alice"}}));
  EXPECT_FALSE(parseJson(readText(walletFile(ids[1]))).contains("paymail"));
  // A wallet made from a private key has none of the counters or the version that a mnemonic
  // wallet gets.
  EXPECT_EQ(parseJson(readText(walletFile("key-1"))),
            Json({{"priv", PrivHex}, {"address", "1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH"}}));
  // The files hold a mnemonic or a private key: owner-only.
  EXPECT_TRUE(test::hasOwnerOnlyMode(walletFile(ids[0])));
}

TEST_F(KivoSimTest, FreshIdsStepPastEveryIdTheVaultHolds) {
  // The registry already holds the ids of the next few seconds, which newVaultId would
  // otherwise hand out; an existing entry must never be shadowed.
  const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // The ids are milliseconds since the epoch, so 5000 consecutive ones cover the next five
  // seconds. "x" stands for an active wallet that the command must leave alone.
  Json registry = {{"wallets", Json::array()}, {"active", "x"}};
  for (long long id = now; id < now + 5000; ++id)
    registry["wallets"].push_back({{"id", std::to_string(id)}, {"name", "n"}});
  writeText(root() + "/wallets.json", jsonText(registry, 2));

  const Outcome created = run({"create", "--mnemonic", Mnemonic1, "--mnemonic", Mnemonic2});
  ASSERT_EQ(created.exit, 0) << created.err;
  const std::vector<std::string> ids = lines(created.out);
  ASSERT_EQ(ids.size(), 2u);
  const Json after = registryOnDisk();
  ASSERT_EQ(after["wallets"].size(), 5002u);
  // ASSERT stops at the first entry that differs; a shifted list would otherwise report thousands
  // of failures.
  for (std::size_t i = 0; i < 5000; ++i)
    ASSERT_EQ(after["wallets"][i], registry["wallets"][i]) << i;
  // The default name counts the entries already there: after 5000 of them comes "Wallet 5001".
  EXPECT_EQ(after["wallets"][5000], Json({{"id", ids[0]}, {"name", "Wallet 5001"}}));
  EXPECT_EQ(after["wallets"][5001], Json({{"id", ids[1]}, {"name", "Wallet 5002"}}));
  // Everything from `now` to now + 4999 is taken, so the first free id is now + 5000 at the
  // earliest.
  EXPECT_GE(std::stoll(ids[0]), now + 5000);
  EXPECT_NE(ids[0], ids[1]);
  // Without --active the new wallets do not become the active one.
  EXPECT_EQ(after["active"], "x");
}

TEST_F(KivoSimTest, RefusalsAndBadCommandLinesLeaveTheVaultAsItWas) {
  ASSERT_EQ(run({"create", "--mnemonic", Mnemonic1, "--id", "w1"}).exit, 0);
  // Both files are kept as raw text, so even a rewrite with the same content but another layout
  // would be noticed.
  const std::string registryBefore = readText(root() + "/wallets.json");
  const std::string walletBefore = readText(walletFile("w1"));
  // Exit code 2 means that the command line itself is wrong, such as an unknown command, an option
  // that does not fit or a missing password. Exit code 1 means that it was understood but refused
  // for what it asks.
  struct Case {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"create", "--name", "x"}, 2},
      {{"create", "--mnemonic", Mnemonic1, "--pub", "02ab"}, 2},
      {{"set", "--wallet", "w1", "--recv", "1,2,3"}, 2},
      {{"lock", "--wallet", "w1"}, 2},
      {{"answer", "maybe"}, 2},
      {{"answer", "deny", "--timeout", "5"}, 2},
      {{"answer", "approve", "../x"}, 2},
      // Checksum of the last word wrong.
      {{"create", "--mnemonic", Mnemonic1.substr(0, Mnemonic1.size() - 5) + "abandon"}, 1},
      {{"create", "--priv", PrivHex.substr(1)}, 1},
      // The first wallet is valid: nothing of it may stay when the second is refused.
      {{"create", "--mnemonic", Mnemonic2, "--id", "w2", "--mnemonic", Mnemonic1, "--id", "w1"}, 1},
      {{"unlock", "--wallet", "w1"}, 1},
      {{"set", "--wallet", "nowallet", "--paymail", "x"}, 1},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " [" + a + "]";
    const Outcome r = run(c.args);
    EXPECT_EQ(r.exit, c.exit) << shown;
    // Every refusal explains itself in exactly one line on the error output. rfind with position 0
    // looks only at the start of the text, so the check after this one is a test for the prefix.
    EXPECT_EQ(lines(r.err).size(), 1u) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("kivo-sim: ", 0), 0u) << shown;
    EXPECT_EQ(readText(root() + "/wallets.json"), registryBefore) << shown;
    EXPECT_EQ(readText(walletFile("w1")), walletBefore) << shown;
    // In the case with two wallets, w2 is good and only w1 is already taken. A w2 folder would
    // mean that part of a refused command had been carried out.
    EXPECT_FALSE(exists(root() + "/wallets/w2")) << shown;
  }
  // Help that was asked for is a success and goes to the standard output, unlike the complaint
  // about a bad command line.
  const Outcome help = run({"help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_EQ(help.out.rfind("usage: kivo-sim", 0), 0u);
}

TEST_F(KivoSimTest, ADamagedRegistryIsNeverRewritten) {
  // Read as an empty registry, this file would be replaced by one listing only the new
  // wallet: every wallet it named would be lost to Kivo.
  const std::string damaged = R"({"wallets": {"id": "1"}})";
  // This is well-formed JSON, but "wallets" is an object where a list belongs. Parsing alone
  // therefore does not reveal the damage.
  writeText(root() + "/wallets.json", damaged);
  const Outcome r = run({"create", "--mnemonic", Mnemonic1});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(readText(root() + "/wallets.json"), damaged);
  // The refusal must also leave no wallet document behind, as no registry entry would lead to it.
  EXPECT_FALSE(exists(root() + "/wallets"));
}

TEST_F(KivoSimTest, TheOlderSingleWalletFileIsMovedInByTheProgram) {
  ASSERT_EQ(run({"single", "--mnemonic", Mnemonic1, "--paymail", "bob"}).exit, 0);
  const std::string older = root() + "/orbisdale_kivo.json";
  const std::string text = readText(older);
  EXPECT_EQ(parseJson(text)["paymail"], "bob");
  // Never replaced: it may be someone's only copy of a mnemonic.
  EXPECT_EQ(run({"single", "--mnemonic", Mnemonic2}).exit, 1);
  EXPECT_EQ(readText(older), text);

  // Starting the binding moves the older file into the vault: it becomes the only registered
  // wallet, this program is bound to it, and the old file goes away. The document must arrive byte
  // for byte, so its text was read before this call.
  initAppBinding("/opt/quillmere", "Quillmere");
  const Json registry = registryOnDisk();
  ASSERT_EQ(registry["wallets"].size(), 1u);
  const std::string id = registry["wallets"][0]["id"];
  EXPECT_EQ(appBinding().bound_wallet_id, id);
  EXPECT_EQ(readText(walletFile(id)), text);
  EXPECT_FALSE(exists(older));
}

TEST_F(KivoSimTest, ASealedWalletOpensWithItsPasswordOnly) {
  ASSERT_EQ(run({"create", "--mnemonic", Mnemonic1, "--id", "w1", "--paymail", "alice"}).exit, 0);
  const std::string path = walletFile("w1");
  // Kept byte for byte: sealing covers the whole text of the file, and unlocking must give back
  // exactly this text, layout included.
  const std::string plain = readText(path);

  const Outcome locked = run({"lock", "--wallet", "w1", "--password", "correct horse"});
  ASSERT_EQ(locked.exit, 0) << locked.err;
  const std::string sealedText = readText(path);
  const Json sealed = parseJson(sealedText);
  ASSERT_TRUE(sealed.is_object()) << sealedText;
  EXPECT_EQ(sealed["lock"], "QV-LOCK1");
  EXPECT_EQ(sealed["kdf"], "pbkdf2-sha256");
  EXPECT_EQ(sealed["iter"], 210000);
  // Hex doubles the length, so the sizes are checked after decoding: 16 bytes of salt, 12 of IV
  // and 16 of tag.
  EXPECT_EQ(hexDecode(sealed["salt"].get<std::string>()).size(), 16u);
  EXPECT_EQ(hexDecode(sealed["iv"].get<std::string>()).size(), 12u);
  EXPECT_EQ(hexDecode(sealed["tag"].get<std::string>()).size(), 16u);
  EXPECT_EQ(sealedText.find("abandon"), std::string::npos) << "mnemonic in the clear";
  EXPECT_TRUE(walletIsSealed(path));
  EXPECT_EQ(openIndependently(sealed, "correct horse"), plain);
  // A sealed wallet can be neither sealed again nor edited: the members that `set` would change
  // are inside the ciphertext.
  EXPECT_EQ(run({"lock", "--wallet", "w1", "--password", "again"}).exit, 1);
  EXPECT_EQ(run({"set", "--wallet", "w1", "--paymail", "x"}).exit, 1);

  // One character too many is enough to derive another key, and the tag then does not match. The
  // sealed file must survive the failed attempt unchanged, or the right password could no longer
  // open it.
  const Outcome wrong = run({"unlock", "--wallet", "w1", "--password", "correct horse!"});
  EXPECT_EQ(wrong.exit, 1);
  EXPECT_EQ(readText(path), sealedText);

  const Outcome unlocked = run({"unlock", "--wallet", "w1", "--password", "correct horse"});
  ASSERT_EQ(unlocked.exit, 0) << unlocked.err;
  EXPECT_EQ(readText(path), plain);
  EXPECT_FALSE(walletIsSealed(path));
}

TEST_F(KivoSimTest, ACompanionFileMarksTheWalletUntilUnlock) {
  ASSERT_EQ(run({"create", "--priv", PrivHex, "--id", "w1"}).exit, 0);
  const std::string path = walletFile("w1");
  const std::string plain = readText(path);
  // This way of locking leaves the document as it is and only puts a ".seal" file beside it.
  // walletIsSealed must therefore look for that file as well as into the document.
  ASSERT_EQ(run({"lock", "--wallet", "w1", "--companion"}).exit, 0);
  EXPECT_TRUE(exists(path + ".seal"));
  EXPECT_EQ(readText(path), plain);
  EXPECT_TRUE(walletIsSealed(path));
  // No password needed: the document itself is plain.
  ASSERT_EQ(run({"unlock", "--wallet", "w1"}).exit, 0);
  EXPECT_FALSE(exists(path + ".seal"));
  EXPECT_FALSE(walletIsSealed(path));
}

TEST_F(KivoSimTest, FieldChangesKeepEveryOtherMember) {
  // Members kivo-sim has no option for, of all kinds, next to the ones it changes.
  const Json original = Json::parse(R"({
    "mnemonic": ")" + Mnemonic1 + R"(", "backup": true, "recv": [1, 2, 3], "show": 1,
    "version": 2, "paymail": "old", "ord_avatar": "old-avatar",
    "ord_owned": [{"origin": "o1", "vout": 3, "created": false}],
    "contacts": [{"name": "Eve", "paymail": "eve@x.example"}],
    "identity": "1Identity", "address": "1Address", "future": {"nested": [null, 2.5]}})");
  // The document is written straight to its place without a registry entry, so `set` has to find
  // the wallet by its id alone.
  writeText(walletFile("w1"), jsonText(original, 2));

  // 4294967295 is 2^32 - 1, the largest 32-bit counter; it must come back as that number and not
  // as -1. The six values replace the whole list, although the old one had only three.
  const Outcome set = run({"set", "--wallet", "w1", "--recv", "0,4,0,0,0,4294967295", "--paymail",
                           "alice", "--ord-avatar", "origin_0"});
  ASSERT_EQ(set.exit, 0) << set.err;
  // Starts from the full original and changes just the three named members, so the comparison
  // fails if any other member is lost or altered.
  Json expected = original;
  expected["recv"] = {0, 4, 0, 0, 0, 4294967295u};
  expected["paymail"] = "alice";
  expected["ord_avatar"] = "origin_0";
  EXPECT_EQ(parseJson(readText(walletFile("w1"))), expected);

  // The --no- options remove the member itself; an empty string left in its place would fail the
  // comparison.
  ASSERT_EQ(run({"set", "--wallet", "w1", "--no-paymail", "--no-ord-avatar"}).exit, 0);
  expected.erase("paymail");
  expected.erase("ord_avatar");
  EXPECT_EQ(parseJson(readText(walletFile("w1"))), expected);

  // The older single-wallet file is a target too.
  writeText(root() + "/orbisdale_kivo.json", R"({"priv": ")" + PrivHex + R"("})");
  ASSERT_EQ(run({"set", "--single", "--paymail", "solo"}).exit, 0);
  EXPECT_EQ(parseJson(readText(root() + "/orbisdale_kivo.json")),
            Json({{"priv", PrivHex}, {"paymail", "solo"}}));
}

TEST_F(KivoSimTest, EachAnswerModeGivesTheProgramTheReplyItStandsFor) {
  // One row ties together what kivo-sim prints, what it writes and what the program makes of it.
  // An "ok" that is not a boolean and a reply cut off in the middle both count as a denial, while
  // no reply at all leaves the request pending. Approval without a wallet id is still an approval
  // but binds nothing.
  struct Case {
    std::vector<std::string> mode;
    std::string printed;  // after the request id
    std::string reply;    // exact file text; empty: no file
    ConnectReply status;
    std::string bound;
  } cases[] = {
      {{"approve", "w1"},
       "approved w1",
       "{\n  \"ok\": true,\n  \"wallet_id\": \"w1\"\n}",
       ConnectReply::Approved,
       "w1"},
      {{"approve"}, "approved", "{\n  \"ok\": true\n}", ConnectReply::Approved, ""},
      {{"deny"}, "denied", "{\n  \"ok\": false\n}", ConnectReply::Denied, ""},
      {{"silent"}, "silent", "", ConnectReply::Pending, ""},
      {{"raw", R"({"ok": "yes"})"}, "raw", R"({"ok": "yes"})", ConnectReply::Denied, ""},
      {{"raw", "{\"ok\": tr"}, "raw", "{\"ok\": tr", ConnectReply::Denied, ""},
  };
  initAppBinding("/opt/quillmere", "Quillmere");
  for (const Case& c : cases) {
    const std::string shown = c.mode[0] + (c.mode.size() > 1 ? " " + c.mode[1] : "");
    // The request is there before kivo-sim starts.
    const std::string id = writeConnectRequest();
    ASSERT_FALSE(id.empty());
    std::vector<std::string> args = {"answer"};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.exit, 0) << shown << ": " << r.err;
    // The run ends by itself after one request, as no --count is given.
    EXPECT_EQ(r.out, id + " " + c.printed + "\n") << shown;
    if (c.reply.empty())
      EXPECT_FALSE(exists(replyFile(id))) << shown;
    else
      EXPECT_EQ(readText(replyFile(id)), test::asTextFile(c.reply)) << shown;
    // This call reads the reply and, for an approval that names a wallet, also sets the bound id,
    // so the check of `bound` has to come after it.
    EXPECT_EQ(pollConnectReply(id), c.status) << shown;
    EXPECT_EQ(appBinding().bound_wallet_id, c.bound) << shown;
    // The binding is shared by all cases; left set, w1 would still be there in the cases that
    // expect no bound wallet.
    appBinding().bound_wallet_id.clear();
    // A request left unanswered (silent) would be the next run's first one.
    std::filesystem::remove_all(root() + "/connect");
  }
}

TEST_F(KivoSimTest, AnswersRequestsAsTheyArriveAndNeverAnswersOneTwice) {
  initAppBinding("/opt/quillmere", "Quillmere");
  // Answered earlier, by another Kivo session: must stay as it is.
  const std::string earlier = writeConnectRequest();
  writeText(replyFile(earlier), R"({"ok": true, "wallet_id": "w9"})");

  // Started in the background, since the two requests it waits for are made only afterwards. The
  // answered request must not count towards the two, or the run would end before the second new
  // one is denied.
  auto child = start({"answer", "deny", "--count", "2", "--poll", "10ms"});
  ASSERT_GT(child.pid, 0);
  // Gives kivo-sim time to look at the vault while it holds only the answered request.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string first = writeConnectRequest();
  // The pause keeps the two requests apart, because the expected output lists them in the order
  // they were made.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string second = writeConnectRequest();
  const Outcome r = finish(child);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, first + " denied\n" + second + " denied\n");
  EXPECT_EQ(pollConnectReply(first), ConnectReply::Denied);
  EXPECT_EQ(pollConnectReply(second), ConnectReply::Denied);
  EXPECT_EQ(readText(replyFile(earlier)), R"({"ok": true, "wallet_id": "w9"})");
}

// A profile folder with letters that no ANSI code page holds all of, as Windows makes one for
// a user named so: kivo-sim makes its wallet there, answers the connect request it finds
// there, and opens a file named below it on its command line.
TEST_F(KivoSimTest, WorksInAProfileFolderWhoseNameTheAnsiCodePageCannotHold) {
  const std::string profile = base() + "/users/Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0/AppData/Local";
  ASSERT_TRUE(platform::createFolders(profile));
  // Child processes inherit this value, so kivo-sim and the code called in this process both work
  // in the new profile folder from here on.
  test::setEnv("LOCALAPPDATA", profile);
  const std::string vault = profile + platform::pathSeparator() + "Orbisdale";

  const Outcome created = run({"create", "--mnemonic", Mnemonic1, "--id", "w1"});
  ASSERT_EQ(created.exit, 0) << created.err;
  EXPECT_TRUE(exists(vault + "/wallets/w1/wallet.json"));

  initAppBinding("/opt/quillmere", "Quillmere");
  const std::string id = writeConnectRequest();
  // The time limit keeps the test from hanging if the request is not found: the run would then end
  // with code 3 and fail the check.
  const Outcome answered = run({"answer", "approve", "w1", "--count", "1", "--timeout", "5s"});
  EXPECT_EQ(answered.exit, 0) << answered.err;
  EXPECT_EQ(answered.out, id + " approved w1\n");
  EXPECT_EQ(pollConnectReply(id), ConnectReply::Approved);

  const std::string held = profile + "/Zo\xC3\xAB.json";
  // Here the name reaches kivo-sim as an argument, not through the environment, so the command
  // line has to carry these letters intact too. The file does not exist before; `hold` makes it
  // and leaves it there.
  const Outcome hold = run({"hold", held, "10ms"});
  EXPECT_EQ(hold.exit, 0) << hold.err;
  EXPECT_EQ(hold.out, "held\nreleased\n");
  EXPECT_TRUE(exists(held));
}

TEST_F(KivoSimTest, TheTimeLimitEndsItWithItsOwnExitCode) {
  initAppBinding("/opt/quillmere", "Quillmere");
  const std::string id = writeConnectRequest();
  // The steady clock is used because a change of the system time must not disturb the measurement.
  const auto began = std::chrono::steady_clock::now();
  // Two wanted, one comes: the silent answer counts it, then the limit ends the wait.
  const Outcome r = run({"answer", "silent", "--count", "2", "--timeout", "0.4s"});
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(r.exit, 3) << r.err;
  EXPECT_EQ(r.out, id + " silent\n");
  EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
  // The lower bound shows that the whole limit was waited out. The upper one is wide, to leave a
  // slow machine time for starting the process.
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(pollConnectReply(id), ConnectReply::Pending);

  // A delay longer than the limit: the limit wins and no reply is written.
  const auto delayed = std::chrono::steady_clock::now();
  // The request from the first half is still unanswered, so this run finds it at once and is in
  // its delay when the limit ends it. Finishing in under 10 seconds proves that the 20 seconds
  // were cut short.
  const Outcome late = run({"answer", "deny", "--delay", "20s", "--timeout", "0.3s"});
  EXPECT_EQ(late.exit, 3) << late.err;
  EXPECT_EQ(late.out, "");
  EXPECT_LT(std::chrono::steady_clock::now() - delayed, std::chrono::seconds(10));
  EXPECT_EQ(pollConnectReply(id), ConnectReply::Pending);
}

// The test takes kivo-sim through its stages in order: waiting for the path, waiting for the lock,
// holding it and releasing it. The output file shows which stage has been reached.
TEST_F(KivoSimTest, HoldLockWaitsForItsPathAndForTheHolderThenKeepsTheVaultLock) {
  using namespace std::chrono_literals;
  test::makeFolders(root());
  const std::string marker = root() + "/binds";
  Child child = start({"hold-lock", "1s", "--after", marker});
  // Reads the file while the child is still running, so each line can be seen here only once
  // kivo-sim has really written it out.
  const auto printed = [&] { return test::withUnixLineEnds(readText(child.out)); };

  // Not before its path is there: this process still gets the lock.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(printed(), "");
  // On the heap so that reset() can release the lock in the middle of the test.
  auto held = std::make_unique<VaultLockGuard>();
  // Nor while this process holds it.
  test::makeFolders(marker);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(printed(), "");
  held.reset();
  // Polls with a deadline, as the moment at which the child gets the lock is not known; if it
  // never does, the check after the loop fails instead of the test hanging.
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (printed().empty() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(printed(), "locked\n");

  // Now this process waits for it, until its time is up.
  std::future<void> ours = std::async(std::launch::async, [] {
    acquireVaultLock();
    releaseVaultLock();
  });
  EXPECT_EQ(ours.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(ours.wait_for(10s), std::future_status::ready);
  const Outcome r = finish(child);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "locked\nreleased\n");
}

}  // namespace
}  // namespace quillmere
