#include "wallet/wallet_store.h"

#include <algorithm>
#include <string>

#include "core/json_file.h"
#include "core/json_secrets.h"
#include "core/secure_wipe.h"
#include "platform/platform.h"
#include "wallet/bip39.h"
#include "wallet/sealed.h"
#include "wallet/secp256k1.h"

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

// Reads the wallet file's first JSON value. False when it cannot be read or parsed, or when
// Kivo has locked the wallet.
bool readOpenWallet(const std::string& path, Json& document, WalletSecrets& secrets) {
  if (path.empty()) return false;
  document = readJsonFileWithSecrets(path, secrets.members);
  return !document.is_discarded() && !isSealedDocument(document);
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

bool loadMnemonicWallet(const Json& document, SecretString& mnemonic, WalletState& state,
                        std::string& ordinals) {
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
  return deriveWalletStateKeys(state, ordinals);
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


Json ordItemDocument(const OrdItem& item) {
  Json entry = {
      {"origin", item.origin}, {"txid", item.txid}, {"vout", item.vout}, {"created", item.created}};
  const std::pair<const char*, const std::string*> optional[] = {
      {"type", &item.type},        {"address", &item.address}, {"name", &item.name},
      {"icon", &item.icon},        {"amt", &item.amt},         {"dec", &item.dec},
      {"token_id", &item.token_id}};
  for (const auto& [name, value] : optional) {
    if (!value->empty()) entry[name] = *value;
  }
  if (item.hidden) entry["hidden"] = true;
  return entry;
}

// Everything but the mnemonic, which joins the document only in wiped memory.
Json walletDocument(const WalletState& state) {
  Json doc = {{"address", state.payment_address},
              {"backup", state.backup},
              {"identity", state.identity_address},
              {"recv", state.recv},
              {"show", state.show},
              {"version", 2}};
  if (!state.ord_avatar.empty()) doc["ord_avatar"] = state.ord_avatar;
  if (!state.paymail.empty()) doc["paymail"] = state.paymail;
  if (!state.ord_owned.empty()) {
    Json items = Json::array();
    for (const OrdItem& item : state.ord_owned) items.push_back(ordItemDocument(item));
    doc["ord_owned"] = std::move(items);
  }
  writeContacts(state.contacts, doc);
  return doc;
}

std::string parentFolder(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

bool deriveWalletStateKeys(WalletState& state, std::string& ordinals) {
  ordinals.clear();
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
  ordinals = keys.ordinals_address;
  wipeWalletKeys(keys);
  return true;
}

bool loadWalletFrom(const std::string& path, WalletState& state, std::string& ordinals) {
  ordinals.clear();
  Json document;
  WalletSecrets secrets;
  if (!readOpenWallet(path, document, secrets)) return false;
  resetForLoad(state);
  const bool loaded = secrets.mnemonic().found
                          ? loadMnemonicWallet(document, secrets.mnemonic().value, state, ordinals)
                          : loadKeyOnlyWallet(document, secrets.priv(), state);
  // The next call takes a key and an address in the state for a loaded wallet, so a load that
  // failed after reading them must not leave them there.
  if (!loaded) forgetKeys(state);
  return loaded;
}

bool refreshWalletFrom(const std::string& path, WalletState& state, std::string& ordinals) {
  ordinals.clear();
  // Only the counters, the avatar and the label are taken over; the mnemonic and key that
  // come with them stay in wiped memory and go with it.
  Json document;
  WalletSecrets secrets;
  if (!readOpenWallet(path, document, secrets)) return false;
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
  return state.is_hd && state.recv[1] != recv1 && deriveWalletStateKeys(state, ordinals);
}

bool saveWalletTo(const std::string& path, const WalletState& state) {
  // The document form has no place for a single private key: saving a key-only wallet in it
  // would throw its key away.
  if (!state.is_hd || state.mnemonic.empty()) return false;
  platform::createFolders(parentFolder(path));
  // The rest of the document is built as usual and carried over into one whose memory is wiped
  // when released; only there is the mnemonic added, and the text made.
  SecretJson doc = SecretJson::parse(jsonText(walletDocument(state), -1), nullptr, false);
  if (!doc.is_object()) return false;
  doc["mnemonic"] = state.mnemonic;
  const SecretString text = secretJsonText(doc, 2);
  // Kivo keeps the wallet file open at times and rewrites it in place.
  return platform::writeFileAtomic(path, text,
                                   {.text = true, .secret = true, .inPlaceFallback = true});
}

}  // namespace quillmere
