/*
 * Applies a set of optional changes to a plain wallet file by reading the whole document, altering
 * the named members in it and writing it all back.
 */
#include "tools/kivo-sim/wallet_edit.h"

#include "wallet/sealed.h"

namespace quillmere::kivosim {

namespace {

void applyText(Json& document, const char* member,
               const std::optional<std::optional<std::string>>& change) {
  if (!change) return;
  if (*change)
    document[member] = **change;
  else
    document.erase(member);
}

}  // namespace

bool hasChanges(const WalletChanges& changes) {
  // Only the outer optional counts, so a removal is a change too.
  return changes.recv || changes.paymail || changes.ord_avatar;
}

bool changeWallet(const WalletTarget& target, const WalletChanges& changes, std::string& error) {
  const std::string path = targetFile(target, error);
  if (path.empty()) return false;
  Json document;
  if (!readWalletDocument(path, document, error)) return false;
  if (isSealedDocument(document)) {
    error = path + " is locked; unlock it first";
    return false;
  }
  // The six counters are replaced as a whole; a caller changing one must supply the other five.
  if (changes.recv) document["recv"] = *changes.recv;
  applyText(document, "paymail", changes.paymail);
  applyText(document, "ord_avatar", changes.ord_avatar);
  const bool ok = writeWalletDocument(path, document, error);
  wipeWalletDocument(document);
  return ok;
}

}  // namespace quillmere::kivosim
