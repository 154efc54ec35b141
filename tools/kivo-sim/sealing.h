// Kivo's sealed form of a wallet document: the plain text encrypted with AES-256-GCM under
// a key that PBKDF2-HMAC-SHA256 makes from the vault password.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_file.h"

namespace quillmere::kivosim {

inline constexpr const char* SealMarker = "QV-LOCK1";
inline constexpr const char* SealKdf = "pbkdf2-sha256";
inline constexpr std::uint32_t SealIterations = 210000;

// Encrypts the plain text under the password, with a fresh salt and nonce, into
// {"ct", "iter", "iv", "kdf", "lock", "salt", "tag"}. False only when the library fails or
// the text is empty (a sealed document never has an empty "ct").
bool sealText(std::string_view plain, std::string_view password, Json& sealed);

// The plain text of a sealed document. False for a wrong password, a document that is not
// sealed or is damaged, and a key derivation this tool does not know; plain is empty then.
bool openSealedText(const Json& sealed, std::string_view password, std::string& plain);

}  // namespace quillmere::kivosim
