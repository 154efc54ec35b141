/*
 * Sealed bytes are not text, so base64 carries them; opening undoes the two steps in reverse.
 * Every failure comes back as an empty result, without a reason.
 */
#include "site/secret.h"

#include "core/base64.h"
#include "platform/platform.h"

namespace quillmere {

std::string protectSecret(std::string_view plain) {
  std::string sealed;
  if (!platform::protectForUser(plain, sealed)) return {};
  return base64Encode(sealed);
}

SecretString unprotectSecret(const std::string& text) {
  if (text.empty()) return {};
  const std::string sealed = base64Decode(text);
  if (sealed.empty()) return {};
  SecretString plain;
  if (!platform::unprotectForUser(sealed, plain)) return {};
  return plain;
}

}  // namespace quillmere
