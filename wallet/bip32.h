// BIP32 private derivation: the master key of a seed and its private children.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quillmere {

// Indexes at or above this value are hardened children (44' is HardenedIndex + 44).
inline constexpr std::uint32_t HardenedIndex = 0x80000000;

// A private key and its chain code, held only in memory.
struct ExtendedKey {
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 32> chain{};
};

void wipeExtendedKey(ExtendedKey& key);

// HMAC-SHA512 keyed with "Bitcoin seed" over the seed: the left half is the key, the right
// half the chain code. False (and master zeroed) only when the library fails.
bool masterKeyFromSeed(std::span<const std::uint8_t> seed, ExtendedKey& master);

// CKDpriv. A step whose left half reaches the group order, or whose child key is zero, fails
// rather than moving on to the next index. On failure child is zeroed. parent and child may
// be the same object.
bool deriveChildPrivate(const ExtendedKey& parent, std::uint32_t index, ExtendedKey& child);

}  // namespace quillmere
