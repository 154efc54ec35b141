/*
 * Checks a twelve-word mnemonic, and separately stretches a mnemonic into its 64-byte seed. The
 * check lower-cases a copy, turns each word into its list position, packs the positions into bits
 * and compares the last four with the top of the SHA-256 of the first 128. Making a seed does not
 * run the check, so a caller that needs a valid mnemonic calls mnemonicIsValid itself.
 */
#include "wallet/bip39.h"

#include <algorithm>
#include <limits>
#include <string>

#include <openssl/evp.h>

#include "core/ascii_text.h"
#include "core/digests.h"
#include "core/secure_wipe.h"

namespace quillmere {

namespace {

constexpr std::size_t MnemonicWords = 12;
constexpr std::size_t EntropyBytes = 16;

bool isSeparator(char c) {
  return c == ' ' || c == '\t';
}

// The binary search relies on the list being in ascending byte order; a word out of place could be
// reported as unlisted.
int wordIndex(std::string_view word) {
  const auto it = std::lower_bound(Bip39EnglishWords.begin(), Bip39EnglishWords.end(), word);
  if (it == Bip39EnglishWords.end() || *it != word) return -1;
  return static_cast<int>(it - Bip39EnglishWords.begin());
}

// The twelve 11-bit word indexes packed most significant bit first: 128 bits of entropy
// and the 4-bit checksum in the top of the last byte.
bool packWords(std::string_view lowered, std::array<std::uint8_t, EntropyBytes + 1>& bits) {
  std::size_t words = 0;
  std::size_t bitPos = 0;
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    if (isSeparator(lowered[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < lowered.size() && !isSeparator(lowered[end])) ++end;
    // Refused before its bits are written: twelve words fill 132 of the 136 bits, and a thirteenth
    // would run to bit 142, past the array.
    if (++words > MnemonicWords) return false;
    const int index = wordIndex(lowered.substr(pos, end - pos));
    if (index < 0) return false;
    // bitPos runs on across words, so the second word starts at bit 11, which is mask 0x10 of byte
    // 1.
    for (int bit = 10; bit >= 0; --bit, ++bitPos) {
      if ((index >> bit) & 1) bits[bitPos / 8] |= static_cast<std::uint8_t>(0x80 >> (bitPos % 8));
    }
    pos = end;
  }
  return words == MnemonicWords;
}

}  // namespace

bool mnemonicIsValid(std::string_view mnemonic) {
  std::string lowered(mnemonic);
  for (char& c : lowered) c = toLowerAscii(c);
  std::array<std::uint8_t, EntropyBytes + 1> bits{};
  Sha256Digest digest{};
  const bool valid = packWords(lowered, bits) &&
                     sha256(std::span(bits).first(EntropyBytes), digest) &&
                     (digest[0] >> 4) == (bits[EntropyBytes] >> 4);
  // The copy and the entropy are the wallet's secret in other forms.
  wipeString(lowered);
  wipeArray(bits);
  wipeArray(digest);
  return valid;
}

// Case and spacing count here though not in mnemonicIsValid: the same words in capitals pass that
// check but give a different seed.
bool mnemonicToSeed(std::string_view mnemonic, Bip39Seed& seed) {
  static constexpr std::string_view Salt = "mnemonic";
  constexpr int Rounds = 2048;
  const bool ok = mnemonic.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
                  PKCS5_PBKDF2_HMAC(mnemonic.data(), static_cast<int>(mnemonic.size()),
                                    reinterpret_cast<const unsigned char*>(Salt.data()),
                                    static_cast<int>(Salt.size()), Rounds, EVP_sha512(),
                                    static_cast<int>(seed.size()), seed.data()) == 1;
  if (!ok) wipeArray(seed);
  return ok;
}

}  // namespace quillmere
