/*
 * Forms the vault's folder paths and the id and key parts of file names; paynameFolder goes
 * through dataRoot, so the root is created first.
 */
#include "vault/data_root.h"

#include "core/ascii_text.h"
#include "platform/platform.h"

namespace quillmere {

std::string dataRoot() {
  std::string root = platform::localDataBase();
  root += platform::pathSeparator();
  root += "Orbisdale";
  platform::createFolders(root);
  return root;
}

std::string paynameFolder() {
  std::string folder = dataRoot() + "/payname";
  platform::createFolders(folder);
  return folder;
}

std::string newVaultId() { return std::to_string(platform::unixTimeMillis()); }

std::string instanceKey(std::string_view instance) {
  std::string key;
  key.reserve(instance.size());
  for (const char c : instance) key += isAsciiAlnum(c) ? toLowerAscii(c) : '_';
  constexpr std::size_t MaxKeyLength = 96;
  // Cuts from the front: of 100 characters the first 4 go.
  if (key.size() > MaxKeyLength) key.erase(0, key.size() - MaxKeyLength);
  return key;
}

bool isUsableWalletId(std::string_view id) {
  if (id.empty()) return false;
  for (unsigned char c : id) {
    // Dots and separators fail here, so "../x" is refused as a path part.
    if (!isAsciiAlnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace quillmere
