// secp256k1 public keys and their P2PKH addresses.
#pragma once

#include <string>
#include <string_view>

#include <openssl/ec.h>

namespace quillmere {

// The curve, built once for the process and shared read-only between threads. Null only if
// the library could not build it, in which case every key operation fails.
const EC_GROUP* secp256k1Group();

// k·G for the 32-byte big-endian k in privateHex, as 66 lower-case hex characters of the
// compressed point. publicHex is cleared first and stays empty on failure: not 32 bytes of
// hex, or a key whose point has no compressed form (zero, or the group order). The key is
// not otherwise range-checked; a key above the order yields the point of its remainder, as
// the library's own key objects do.
bool publicKeyFromPrivateHex(std::string_view privateHex, std::string& publicHex);

// The P2PKH address (version 0x00) of a 33-byte public key given as hex; empty when the text
// is not 33 bytes of hex.
std::string p2pkhAddressFromPublicHex(std::string_view publicHex);

}  // namespace quillmere
