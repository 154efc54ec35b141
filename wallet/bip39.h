// BIP39: the English word list, the 12-word checksum, and the seed of a mnemonic.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quillmere {

// The 2048 standard English words in their standard order; a word's index is its position.
extern const std::array<std::string_view, 2048> Bip39EnglishWords;

using Bip39Seed = std::array<std::uint8_t, 64>;

// True for exactly twelve listed words whose 4-bit checksum matches their 128 bits of
// entropy. Words are separated by runs of spaces and tabs only (a CR or LF is part of a
// word) and compared ASCII-lower-cased; longer standard mnemonics are refused.
bool mnemonicIsValid(std::string_view mnemonic);

// PBKDF2-HMAC-SHA512 of the mnemonic bytes exactly as given (no normalisation, trimming or
// change of case) with the salt "mnemonic" and no passphrase, 2048 rounds. False (and seed
// wiped) only when the library fails.
bool mnemonicToSeed(std::string_view mnemonic, Bip39Seed& seed);

}  // namespace quillmere
