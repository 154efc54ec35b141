// Recognising wallets that Kivo has locked. This program holds no vault password, so it never
// opens a sealed document; it only tells one apart from a plain wallet.
#pragma once

#include <string>

#include "core/json_file.h"

namespace quillmere {

// True exactly for an object whose "lock" member is the string "QV-LOCK1" (byte for byte).
bool isSealedDocument(const Json& value);

// True when a file system object of any kind stands at walletFile + ".seal", or when the
// wallet file holds exactly one JSON document that is sealed. An empty path, an unreadable
// file and text that is not one whole JSON document all count as not sealed.
bool walletIsSealed(const std::string& walletFile);

}  // namespace quillmere
