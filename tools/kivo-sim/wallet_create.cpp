/*
 * Checks descriptions of new wallets, turns them into JSON documents and stores them in the vault.
 * createWallets validates the whole batch, then under the vault lock picks an id per wallet,
 * writes its file and adds an entry to a registry copy in memory; that copy goes to disk last, in
 * one write, so a wallet is listed only after its file exists. writeSingleWallet shares the check
 * and the document but bypasses the registry.
 */
#include "tools/kivo-sim/wallet_create.h"

#include <charconv>
#include <cstdint>
#include <set>

#include "core/hex.h"
#include "core/secure_wipe.h"
#include "platform/platform.h"
#include "tools/kivo-sim/wallet_files.h"
#include "vault/data_root.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"
#include "wallet/bip39.h"

namespace quillmere::kivosim {

namespace {

bool isHexOfBytes(const std::string& text, std::size_t bytes) {
  // Compares the decoded size, so 32 bytes takes 64 digits. The decoded copy may be a private key,
  // which is why it is wiped.
  Bytes decoded = hexDecode(text);
  const bool ok = decoded.size() == bytes;
  wipeBytes(decoded);
  return ok;
}

// readVaultRegistry reads a damaged file as an empty registry; writing that back would drop
// every wallet it listed, so such a file is left for a person to look at.
bool registryIsDamaged() {
  const std::string path = dataRoot() + "/wallets.json";
  if (!platform::pathExists(path)) return false;
  const Json value = readJsonFile(path);
  if (!value.is_object()) return true;
  auto wallets = value.find("wallets");
  return wallets != value.end() && !wallets->is_array();
}

// The next millisecond after a numeric id, so fresh ids stay in newVaultId's form.
std::string nextId(const std::string& id) {
  std::uint64_t number = 0;
  auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
  // Only a text that is a number to its last character is counted up: "1000" gives "1001", while
  // "12a" gives "12a0".
  if (ec != std::errc() || ptr != id.data() + id.size()) return id + "0";
  return std::to_string(number + 1);
}

bool idIsTaken(const std::set<std::string>& taken, const std::string& id) {
  // Looks at the folder too, since one may exist without a registry entry.
  return taken.contains(id) || platform::pathExists(dataRoot() + "/wallets/" + id);
}

}  // namespace

bool checkNewWallet(const NewWallet& wallet, std::string& error) {
  // A mnemonic decides the kind of wallet: when there is one, priv is not looked at, here or in
  // newWalletDocument.
  if (!wallet.mnemonic.empty()) {
    if (!mnemonicIsValid(wallet.mnemonic)) {
      error = "the mnemonic is not 12 valid BIP39 words";
      return false;
    }
  } else if (!isHexOfBytes(wallet.priv, 32)) {
    error = "the private key is not 64 hex characters";
    return false;
  }
  if (wallet.pub && !isHexOfBytes(*wallet.pub, 33)) {
    error = "the public key is not 66 hex characters";
    return false;
  }
  if (wallet.id && !isUsableWalletId(*wallet.id)) {
    error = "\"" + *wallet.id + "\" is not a wallet id (letters, digits, - and _)";
    return false;
  }
  return true;
}

Json newWalletDocument(const NewWallet& wallet) {
  // The id, name and active flag stay out of the document; createWallets puts them in the
  // registry.
  Json document = Json::object();
  if (!wallet.mnemonic.empty()) {
    document["mnemonic"] = wallet.mnemonic;
    document["backup"] = false;
    document["recv"] = {0, 0, 0, 0, 0, 0};
    document["show"] = 0;
    document["version"] = 2;
  } else {
    document["priv"] = wallet.priv;
    if (wallet.pub) document["pub"] = *wallet.pub;
    if (wallet.address) document["address"] = *wallet.address;
  }
  if (wallet.paymail) document["paymail"] = *wallet.paymail;
  return document;
}

bool createWallets(const std::vector<NewWallet>& wallets, std::vector<std::string>& ids,
                   std::string& error) {
  // The whole batch is checked before the lock is taken, so a bad third wallet stops the call
  // before the first is written.
  for (const NewWallet& wallet : wallets) {
    if (!checkNewWallet(wallet, error)) return false;
  }
  VaultLockGuard guard;
  if (registryIsDamaged()) {
    error = dataRoot() + "/wallets.json is damaged; leaving it as it is";
    return false;
  }
  Json registry = readVaultRegistry();
  Json& entries = registry["wallets"];
  std::set<std::string> taken;
  for (const Json& entry : entries) {
    if (entry.is_object() && entry.contains("id") && entry["id"].is_string())
      taken.insert(entry["id"].get<std::string>());
  }

  std::vector<std::string> written;
  // Takes back the files of this call, each with its folder if that is then empty. The registry
  // needs no undoing, because only the copy in memory has changed.
  auto undo = [&written] {
    for (const std::string& path : written) {
      platform::removeFile(path);
      platform::removeEmptyFolder(path.substr(0, path.find_last_of("/\\")));
    }
  };
  std::vector<std::string> newIds;
  for (const NewWallet& wallet : wallets) {
    std::string id;
    if (wallet.id) {
      id = *wallet.id;
      if (idIsTaken(taken, id)) {
        error = "wallet id " + id + " is already in the vault";
        undo();
        return false;
      }
    } else {
      id = newVaultId();
      while (idIsTaken(taken, id)) id = nextId(id);
    }
    // Recorded at once, so that two wallets of one batch cannot share an id: if newVaultId gives
    // "1000" twice, the second wallet becomes "1001".
    taken.insert(id);
    Json document = newWalletDocument(wallet);
    const std::string path = walletFileOf(id);
    const bool ok = writeWalletDocument(path, document, error);
    wipeWalletDocument(document);
    if (!ok) {
      undo();
      return false;
    }
    written.push_back(path);
    // Counted before the entry is added: with two wallets registered, the next is "Wallet 3".
    const std::string name =
        wallet.name ? *wallet.name : "Wallet " + std::to_string(entries.size() + 1);
    entries.push_back({{"id", id}, {"name", name}});
    // When several wallets ask to be active, the last one wins.
    if (wallet.active) registry["active"] = id;
    newIds.push_back(id);
  }
  if (!writeVaultRegistry(registry)) {
    error = "cannot write " + dataRoot() + "/wallets.json";
    undo();
    return false;
  }
  ids.insert(ids.end(), newIds.begin(), newIds.end());
  return true;
}

bool writeSingleWallet(const NewWallet& wallet, std::string& error) {
  if (!checkNewWallet(wallet, error)) return false;
  // The program moves this file into the registry under the vault lock; writing it under
  // the same lock keeps us from racing that move.
  VaultLockGuard guard;
  const std::string path = singleWalletFile();
  if (platform::pathExists(path)) {
    error = path + " already exists";
    return false;
  }
  Json document = newWalletDocument(wallet);
  const bool ok = writeWalletDocument(path, document, error);
  wipeWalletDocument(document);
  return ok;
}

void wipeNewWallet(NewWallet& wallet) {
  // createWallets and writeSingleWallet take the wallet as const and wipe only the documents they
  // build, so the caller's copy has to be cleared here.
  wipeString(wallet.mnemonic);
  wipeString(wallet.priv);
}

}  // namespace quillmere::kivosim
