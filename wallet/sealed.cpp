#include "wallet/sealed.h"

#include "core/json_secrets.h"
#include "platform/platform.h"

namespace quillmere {

namespace {

constexpr const char* SealMarker = "QV-LOCK1";

}  // namespace

bool isSealedDocument(const Json& value) {
  if (!value.is_object()) return false;
  const auto it = value.find("lock");
  return it != value.end() && it->is_string() && it->get_ref<const std::string&>() == SealMarker;
}

bool walletIsSealed(const std::string& walletFile) {
  if (walletFile.empty()) return false;
  // The companion marks the wallet as locked whatever the wallet file holds; its content is
  // never read.
  if (platform::pathExists(walletFile + ".seal")) return true;
  // A wallet file that is not sealed holds the mnemonic: it is kept out of the document.
  SecretMember secrets[] = {{"mnemonic"}, {"priv"}};
  return isSealedDocument(readJsonFileWithSecrets(walletFile, secrets, /*wholeText=*/true));
}

}  // namespace quillmere
