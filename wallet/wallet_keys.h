// The three keys the program takes from a wallet's mnemonic, and the cache that lets them
// share one seed and master key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// One per loaded wallet, filled by the first derivation. It belongs to exactly one
// mnemonic: whoever replaces or clears the mnemonic calls wipeKeyCache first.
struct KeyCache {
  std::array<std::uint8_t, 64> seed{};
  bool seed_valid = false;
  std::array<std::uint8_t, 32> master_key{};
  std::array<std::uint8_t, 32> master_chain{};
  bool master_valid = false;
};

// Overwrites the seed (when it holds a value) and both master halves, and clears both flags.
void wipeKeyCache(KeyCache& cache);

// purpose / coin type / account / change / address index.
using KeyPath = std::array<std::uint32_t, 5>;

// The key at the path below the cached master, filling the cache from the mnemonic first when
// it has no master key (an empty mnemonic then fails). The mnemonic is used exactly as stored
// and its checksum is not checked here: the loader does that before any derivation. The three
// outputs are cleared first and are all empty after a failure; success means a non-empty
// address.
bool derivePathKeys(std::string_view mnemonic, KeyCache& cache, const KeyPath& path,
                    std::string& privateHex, std::string& publicHex, std::string& address);

struct WalletKeys {
  // The payment key index actually used, after lowering to recv1; the caller stores it.
  std::uint32_t show = 0;
  std::string payment_priv_hex;
  std::string payment_pub_hex;
  std::string payment_address;
  std::string identity_pub_hex;
  std::string identity_address;
  // Empty when the ordinals key could not be derived.
  std::string ordinals_address;
};

// Overwrites the payment private key and empties every field.
void wipeWalletKeys(WalletKeys& keys);

// Payment key m/44'/236'/1'/0/min(show, recv1), identity key m/44'/236'/100'/0/0 and ordinals
// key m/44'/236'/5'/0/recv5. True when the payment and identity keys exist; a failed ordinals
// key only leaves ordinals_address empty. keys is emptied first and stays empty on failure.
// Of the private keys only the payment key's is kept.
bool deriveWalletKeys(std::string_view mnemonic, KeyCache& cache, std::uint32_t recv1,
                      std::uint32_t recv5, std::uint32_t show, WalletKeys& keys);

}  // namespace quillmere
