#include "core/digests.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace quillmere {

bool sha256(std::span<const std::uint8_t> data, Sha256Digest& digest) {
  return SHA256(data.data(), data.size(), digest.data()) != nullptr;
}

bool hash160(std::span<const std::uint8_t> data, Hash160& hash) {
  Sha256Digest inner;
  if (!sha256(data, inner)) return false;
  // The one-shot RIPEMD160() is deprecated in OpenSSL 3; the digest itself lives in the
  // default provider, so the EVP interface reaches it without loading the legacy one.
  unsigned int length = 0;
  return EVP_Digest(inner.data(), inner.size(), hash.data(), &length, EVP_ripemd160(), nullptr) ==
             1 &&
         length == hash.size();
}

}  // namespace quillmere
