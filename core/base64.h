// Base64 of the protected password in the settings file and of the Basic credentials.
#pragma once

#include <string>
#include <string_view>

#include "platform/secret_memory.h"

namespace quillmere {

// Standard base64 (RFC 4648, "+" and "/"), the last group filled up with "=".
std::string base64Encode(std::string_view bytes);
// The same into wiped memory, for bytes that are a secret (the Basic credentials).
SecretString base64EncodeSecret(std::string_view bytes);

// Never fails: every character outside the alphabet, "=" and white space included, is
// skipped, and bits left over at the end (fewer than 8) are dropped. So a text of 4
// alphabet characters gives 3 bytes, of 3 gives 2, of 2 gives 1, and of 1 gives none.
std::string base64Decode(std::string_view text);

}  // namespace quillmere
