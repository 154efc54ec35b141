#include <string>

#include "platform/platform.h"
#include "vault/app_binding.h"
#include "vault/data_root.h"
#include "vault/house_registry.h"
#include "vault/json_file.h"
#include "vault/json_secrets.h"
#include "wallet/bip39.h"
#include "wallet/sealed.h"
#include "wallet/secp256k1.h"
#include "wallet/secure_wipe.h"
#include "wallet/wallet_file.h"
#include "wallet/wallet_state.h"

namespace quillmere {

namespace {

// Each reader leaves the target alone when the member is absent, and fails when it holds
// another JSON type: a wrongly typed member fails the load.
bool readText(const Json& object, const char* name, std::string& out) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool readFlag(const Json& object, const char* name, bool& out) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

// The low 32 bits of a JSON integer.
std::uint32_t low32(const Json& value) {
  return value.is_number_unsigned() ? static_cast<std::uint32_t>(value.get<std::uint64_t>())
                                    : static_cast<std::uint32_t>(value.get<std::int64_t>());
}

bool readNumber(const Json& object, const char* name, std::uint32_t& out) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (it->is_number_integer()) {
    out = low32(*it);
    return true;
  }
  if (!it->is_number_float()) return false;
  const double value = it->get<double>();
  out = (value > 0 && value < 4294967296.0) ? static_cast<std::uint32_t>(value) : 0;
  return true;
}

// Members that a wallet document may carry with a text value only when they are text.
void readOptionalText(const Json& object, const char* name, std::string& out) {
  auto it = object.find(name);
  if (it != object.end() && it->is_string()) out = it->get<std::string>();
}

bool readOrdItem(const Json& entry, OrdItem& item) {
  return readText(entry, "origin", item.origin) && readText(entry, "txid", item.txid) &&
         readNumber(entry, "vout", item.vout) && readText(entry, "type", item.type) &&
         readText(entry, "address", item.address) && readText(entry, "name", item.name) &&
         readText(entry, "icon", item.icon) && readText(entry, "amt", item.amt) &&
         readText(entry, "dec", item.dec) && readText(entry, "token_id", item.token_id) &&
         readFlag(entry, "hidden", item.hidden) && readFlag(entry, "created", item.created);
}

bool readOrdOwned(const Json& document, std::vector<OrdItem>& items) {
  auto list = document.find("ord_owned");
  if (list == document.end() || !list->is_array()) return true;
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    OrdItem item;
    if (!readOrdItem(entry, item)) return false;
    if (!item.origin.empty()) items.push_back(std::move(item));
  }
  return true;
}

// The members both kinds of wallet carry.
bool readCommonMembers(const Json& document, WalletState& state) {
  readOptionalText(document, "paymail", state.paymail);
  readOptionalText(document, "ord_avatar", state.ord_avatar);
  return readOrdOwned(document, state.ord_owned) && readContacts(document, state.contacts);
}

// The members that hold the wallet's secret: they are read into wiped memory, never into the
// document.
struct WalletSecrets {
  SecretMember members[2] = {{"mnemonic"}, {"priv"}};
  SecretMember& mnemonic() { return members[0]; }
  SecretMember& priv() { return members[1]; }
};

// Reads the wallet file's first JSON value. False when it cannot be read or parsed.
bool readWalletDocument(Json& document, WalletSecrets& secrets) {
  const std::string path = walletFilePath();
  if (path.empty()) return false;
  document = readJsonFileWithSecrets(path, secrets.members);
  return !document.is_discarded();
}

void resetForLoad(WalletState& state) {
  state.is_hd = false;
  state.backup = false;
  wipeSecret(state.mnemonic);
  wipeKeyCache(state.key_cache);
  state.identity_pub_hex.clear();
  state.identity_address.clear();
  state.paymail.clear();
  state.ord_avatar.clear();
  state.ord_owned.clear();
  state.contacts.clear();
  state.recv.fill(0);
}

void forgetKeys(WalletState& state) {
  state.is_hd = false;
  wipeString(state.payment_priv_hex);
  state.payment_pub_hex.clear();
  state.payment_address.clear();
  state.identity_pub_hex.clear();
  state.identity_address.clear();
  wipeKeyCache(state.key_cache);
}

bool loadMnemonicWallet(const Json& document, SecretString& mnemonic, WalletState& state) {
  state.mnemonic.swap(mnemonic);
  if (!mnemonicIsValid(state.mnemonic)) return false;
  state.is_hd = true;
  if (!readFlag(document, "backup", state.backup)) return false;
  auto recv = document.find("recv");
  if (recv != document.end() && recv->is_array()) {
    for (std::size_t i = 0; i < state.recv.size() && i < recv->size(); ++i) {
      const Json& entry = (*recv)[i];
      if (entry.is_number_integer()) state.recv[i] = low32(entry);
    }
  }
  state.show = state.recv[1];
  auto show = document.find("show");
  if (show != document.end() && show->is_number_integer())
    state.show = std::min(low32(*show), state.recv[1]);
  if (!readCommonMembers(document, state)) return false;
  return updateWalletKeys();
}

bool loadKeyOnlyWallet(const Json& document, const SecretMember& priv, WalletState& state) {
  if (!document.is_object()) return false;
  wipeString(state.payment_priv_hex);
  state.payment_pub_hex.clear();
  state.payment_address.clear();
  // A "priv" that is not a string stayed in the document, where readText refuses it.
  if (priv.found) state.payment_priv_hex.assign(priv.value);
  if ((!priv.found && !readText(document, "priv", state.payment_priv_hex)) ||
      !readText(document, "pub", state.payment_pub_hex) ||
      !readText(document, "address", state.payment_address))
    return false;
  if (!readCommonMembers(document, state)) return false;
  if (state.payment_priv_hex.size() != 64) return false;
  if (state.payment_pub_hex.empty() &&
      !publicKeyFromPrivateHex(state.payment_priv_hex, state.payment_pub_hex))
    return false;
  if (state.payment_address.empty())
    state.payment_address = p2pkhAddressFromPublicHex(state.payment_pub_hex);
  return !state.payment_address.empty();
}

}  // namespace

std::string walletFilePath() {
  std::string path = boundWalletFile();
  if (!path.empty()) return path;
  return dataRoot() + "/orbisdale_kivo.json";
}

bool loadWallet() {
  WalletState& state = walletState();
  if (!state.payment_priv_hex.empty() && !state.payment_address.empty()) return true;
  if (boundWalletId().empty()) return false;
  Json document;
  WalletSecrets secrets;
  if (!readWalletDocument(document, secrets)) return false;
  if (isSealedDocument(document)) return false;
  resetForLoad(state);
  const bool loaded = secrets.mnemonic().found
                          ? loadMnemonicWallet(document, secrets.mnemonic().value, state)
                          : loadKeyOnlyWallet(document, secrets.priv(), state);
  // The next call takes a key and an address in the state for a loaded wallet, so a load that
  // failed after reading them must not leave them there.
  if (!loaded) forgetKeys(state);
  return loaded;
}

bool updateWalletKeys() {
  WalletState& state = walletState();
  if (!state.is_hd) return !state.payment_address.empty();
  WalletKeys keys;
  if (!deriveWalletKeys(state.mnemonic, state.key_cache, state.recv[1], state.recv[5], state.show,
                        keys))
    return false;
  state.show = keys.show;
  wipeString(state.payment_priv_hex);
  state.payment_priv_hex.swap(keys.payment_priv_hex);
  state.payment_pub_hex = keys.payment_pub_hex;
  state.payment_address = keys.payment_address;
  state.identity_pub_hex = keys.identity_pub_hex;
  state.identity_address = keys.identity_address;
  const std::string ordinals = keys.ordinals_address;
  wipeWalletKeys(keys);
  if (!state.identity_pub_hex.empty() && !ordinals.empty())
    setOrdAddress(state.identity_pub_hex, ordinals);
  return true;
}

void refreshWallet() {
  WalletState& state = walletState();
  if (state.payment_priv_hex.empty() || state.payment_address.empty()) return;
  // Only the counters, the avatar and the label are taken over; the mnemonic and key that
  // come with them stay in wiped memory and go with it.
  Json document;
  WalletSecrets secrets;
  if (!readWalletDocument(document, secrets)) return;
  if (isSealedDocument(document)) return;
  const std::uint32_t recv1 = state.recv[1];
  if (document.is_object()) {
    auto recv = document.find("recv");
    if (recv != document.end() && recv->is_array()) {
      for (std::size_t i = 0; i < state.recv.size() && i < recv->size(); ++i) {
        const Json& entry = (*recv)[i];
        if (entry.is_number_integer()) state.recv[i] = std::max(state.recv[i], low32(entry));
      }
    }
  }
  state.ord_avatar.clear();
  if (document.is_object()) {
    readOptionalText(document, "ord_avatar", state.ord_avatar);
    readOptionalText(document, "paymail", state.paymail);
  }
  if (state.is_hd && state.recv[1] != recv1) updateWalletKeys();
}

}  // namespace quillmere
