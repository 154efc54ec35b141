// Base58Check P2PKH addresses, the only address form the program builds or reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/digests.h"

namespace quillmere {

inline constexpr std::string_view Base58Alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The version byte, the 20-byte hash and the first four bytes of their double SHA-256,
// written in base 58 with one "1" per leading zero byte. Empty only if hashing fails.
std::string base58CheckEncode(std::uint8_t version, const Hash160& hash);

// Accepts a 26 to 35 character address of version 0x00 whose checksum holds, and gives its
// 20-byte hash. False leaves hash unchanged.
bool decodeP2pkhAddress(std::string_view address, Hash160& hash);

}  // namespace quillmere
