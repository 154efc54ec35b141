/*
 * Turns bytes into base64 text and back with one shared alphabet. Both encoders run the same
 * template and differ only in the string type that holds the result, while the decoder looks
 * characters up in a reverse table built from that alphabet at compile time.
 */
#include "core/base64.h"

#include <array>
#include <cstdint>

namespace quillmere {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t Skip = -1;

constexpr std::array<std::int8_t, 256> decodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = Skip;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr std::array<std::int8_t, 256> DecodeTable = decodeTable();

// Reads three bytes at a time as a 24-bit group and cuts it into four 6-bit indexes. The single
// byte "A" (0x41) makes the group 0x410000, whose top two indexes are both 16, which gives "QQ==".
template <class Text>
Text encode(std::string_view bytes) {
  Text text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]))
                              << 8 |
                          static_cast<unsigned char>(bytes[i + 2]);
    text += Alphabet[(group >> 18) & 63];
    text += Alphabet[(group >> 12) & 63];
    text += Alphabet[(group >> 6) & 63];
    text += Alphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2)
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    text += Alphabet[(group >> 18) & 63];
    text += Alphabet[(group >> 12) & 63];
    text += rest == 2 ? Alphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  return encode<std::string>(bytes);
}

SecretString base64EncodeSecret(std::string_view bytes) {
  return encode<SecretString>(bytes);
}

std::string base64Decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t pending = 0;
  int pendingBits = 0;
  for (char c : text) {
    const std::int8_t value = DecodeTable[static_cast<unsigned char>(c)];
    if (value == Skip) continue;
    // At most 6 unread bits wait here, so older ones can run off the top unharmed, and the mask
    // below drops those already used. For "QQ==", 16 and 16 make 1040 with 12 bits pending, and
    // 1040 >> 4 is 65, "A".
    pending = (pending << 6) | static_cast<std::uint32_t>(value);
    pendingBits += 6;
    if (pendingBits >= 8) {
      pendingBits -= 8;
      bytes += static_cast<char>((pending >> pendingBits) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace quillmere
