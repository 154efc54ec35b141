/*
 * Converts between a 20-byte hash with its version byte and Base58Check text. Both directions work
 * on the same 25 bytes, version, hash and checksum, and share the checksum routine. Each changes
 * number base with a growing little-endian digit list, and carries leading zero bytes separately
 * as '1' characters, because a number cannot show them.
 */
#include "core/base58.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quillmere {

namespace {

constexpr std::size_t PayloadSize = 21;  // version byte and hash
constexpr std::size_t AddressBytes = PayloadSize + 4;

// The checksum is the first four bytes of SHA-256 applied twice. payload must point to at least
// PayloadSize readable bytes; false means a digest failed and checksum was not written.
bool checksumOf(const std::uint8_t* payload, std::array<std::uint8_t, 4>& checksum) {
  Sha256Digest once;
  Sha256Digest twice;
  if (!sha256({payload, PayloadSize}, once) || !sha256(once, twice)) return false;
  std::copy_n(twice.begin(), checksum.size(), checksum.begin());
  return true;
}

int base58DigitValue(char c) {
  const std::size_t at = Base58Alphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string base58CheckEncode(std::uint8_t version, const Hash160& hash) {
  std::array<std::uint8_t, AddressBytes> bytes{};
  bytes[0] = version;
  std::copy(hash.begin(), hash.end(), bytes.begin() + 1);
  std::array<std::uint8_t, 4> checksum;
  if (!checksumOf(bytes.data(), checksum)) return {};
  std::copy(checksum.begin(), checksum.end(), bytes.begin() + PayloadSize);

  std::size_t leadingZeros = 0;
  while (leadingZeros < bytes.size() && bytes[leadingZeros] == 0) ++leadingZeros;

  // Little-endian base-58 digits of the big-endian number, by repeated multiply-and-add.
  std::vector<std::uint8_t> digits;
  // 25 bytes are 200 bits and a base-58 digit holds about 5.86, so 35 digits are enough.
  digits.reserve(35);
  // Each round multiplies the number so far by 256 and adds the next byte. Bytes 1, 0 give digit
  // 1, then a carry of 256, stored as 24 and 4: 4 * 58 + 24 = 256.
  for (std::size_t i = leadingZeros; i < bytes.size(); ++i) {
    unsigned carry = bytes[i];
    for (std::uint8_t& d : digits) {
      carry += static_cast<unsigned>(d) << 8;
      d = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    while (carry > 0) {
      digits.push_back(static_cast<std::uint8_t>(carry % 58));
      carry /= 58;
    }
  }

  std::string text(leadingZeros, '1');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) text += Base58Alphabet[*it];
  return text;
}

bool decodeP2pkhAddress(std::string_view address, Hash160& hash) {
  if (address.size() < 26 || address.size() > 35) return false;

  std::size_t leadingOnes = 0;
  while (leadingOnes < address.size() && address[leadingOnes] == '1') ++leadingOnes;

  // Little-endian base-256 bytes of the number; with at most 35 digits this stays small.
  std::vector<std::uint8_t> number;
  // A leading '1' has value 0 and adds no byte while the number is empty, hence the separate count
  // above.
  for (char c : address) {
    const int value = base58DigitValue(c);
    if (value < 0) return false;
    unsigned carry = static_cast<unsigned>(value);
    for (std::uint8_t& b : number) {
      carry += static_cast<unsigned>(b) * 58;
      b = static_cast<std::uint8_t>(carry & 0xff);
      carry >>= 8;
    }
    while (carry > 0) {
      number.push_back(static_cast<std::uint8_t>(carry & 0xff));
      carry >>= 8;
    }
  }
  while (!number.empty() && number.back() == 0) number.pop_back();

  // One leading '1' must come with 24 significant bytes, for instance. This also keeps the copy
  // below inside the array.
  if (leadingOnes + number.size() != AddressBytes) return false;
  std::array<std::uint8_t, AddressBytes> bytes{};
  std::copy(number.rbegin(), number.rend(), bytes.begin() + leadingOnes);
  // Stricter than the encoder, which takes any version byte: only version 0 is accepted.
  if (bytes[0] != 0x00) return false;

  std::array<std::uint8_t, 4> checksum;
  if (!checksumOf(bytes.data(), checksum) ||
      !std::equal(checksum.begin(), checksum.end(), bytes.begin() + PayloadSize))
    return false;
  // Written only after every check has passed, so a refused address leaves the caller's hash
  // untouched.
  std::copy_n(bytes.begin() + 1, hash.size(), hash.begin());
  return true;
}

}  // namespace quillmere
