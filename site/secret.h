// The password in the settings file: sealed for the current user account, then base64.
#pragma once

#include <string>
#include <string_view>

#include "platform/secret_memory.h"

namespace quillmere {

// Base64 of the sealed bytes, or empty when sealing failed.
std::string protectSecret(std::string_view plain);

// The clear text, or empty when the text is empty, holds no bytes, or does not open for this
// user (another account's or machine's blob, a damaged one, a lost key).
SecretString unprotectSecret(const std::string& text);

}  // namespace quillmere
