/*
 * Maps a wallet target to its path and moves whole JSON documents between disk and memory. Callers
 * wipe the document themselves when they are done with it; the text buffers in between are wiped
 * here.
 */
#include "tools/kivo-sim/wallet_files.h"

#include "core/secure_wipe.h"
#include "platform/platform.h"
#include "vault/data_root.h"

namespace quillmere::kivosim {

// Does not check the id, so it has to be a usable one already; targetFile makes sure of that
// before it calls.
std::string walletFileOf(const std::string& walletId) {
  return dataRoot() + "/wallets/" + walletId + "/wallet.json";
}

std::string singleWalletFile() {
  return dataRoot() + "/orbisdale_kivo.json";
}

std::string targetFile(const WalletTarget& target, std::string& error) {
  if (target.single) return singleWalletFile();
  if (!isUsableWalletId(target.wallet_id)) {
    error = "\"" + target.wallet_id + "\" is not a wallet id (letters, digits, - and _)";
    return {};
  }
  return walletFileOf(target.wallet_id);
}

bool readWalletDocument(const std::string& path, Json& document, std::string& error) {
  std::string text;
  if (!platform::readFile(path, text)) {
    error = (platform::pathExists(path) ? "cannot read " : "no wallet file at ") + path;
    return false;
  }
  document = parseJson(text);
  wipeString(text);
  if (!document.is_object()) {
    wipeWalletDocument(document);
    document = Json();
    error = path + " is not a JSON object";
    return false;
  }
  return true;
}

bool writeWalletDocument(const std::string& path, const Json& document, std::string& error) {
  const std::size_t slash = path.find_last_of('/');
  // A new wallet's folder does not exist yet, so it is made first.
  if (slash != std::string::npos) platform::createFolders(path.substr(0, slash));
  std::string text = jsonText(document, 2);
  const bool ok = platform::writeFileAtomic(path, text, {.text = true, .secret = true});
  wipeString(text);
  if (!ok) error = "cannot write " + path;
  return ok;
}

void wipeWalletDocument(Json& document) {
  if (!document.is_object()) return;
  for (const char* member : {"mnemonic", "priv"}) {
    auto it = document.find(member);
    // get_ref reaches the string inside the document; wiping a copy would leave the original in
    // memory.
    if (it != document.end() && it->is_string()) wipeString(it->get_ref<std::string&>());
  }
}

}  // namespace quillmere::kivosim
