// The hashes behind addresses and the BIP39 checksum.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quillmere {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Hash160 = std::array<std::uint8_t, 20>;

// SHA-256 of the bytes. False only when the library fails.
bool sha256(std::span<const std::uint8_t> data, Sha256Digest& digest);

// RIPEMD-160 of the SHA-256 of the bytes.
bool hash160(std::span<const std::uint8_t> data, Hash160& hash);

}  // namespace quillmere
