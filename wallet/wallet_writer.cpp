#include <string>

#include "platform/platform.h"
#include "vault/app_binding.h"
#include "vault/json_file.h"
#include "wallet/secure_wipe.h"
#include "wallet/wallet_file.h"
#include "wallet/wallet_state.h"

namespace quillmere {

namespace {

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

bool saveWallet() {
  if (boundWalletId().empty()) return false;
  const WalletState& state = walletState();
  // The document form has no place for a single private key: saving a key-only wallet in it
  // would throw its key away.
  if (!state.is_hd || state.mnemonic.empty()) return false;
  const std::string path = walletFilePath();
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
