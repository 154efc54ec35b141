#include "core/hex.h"

#include "core/secure_wipe.h"

namespace quillmere {

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hexEncode(std::span<const std::uint8_t> bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  // Reserved up front so that the text of a private key is never left behind in a buffer
  // that growth has abandoned.
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text += Digits[b >> 4];
    text += Digits[b & 0x0f];
  }
  return text;
}

Bytes hexDecode(std::string_view text) {
  Bytes bytes;
  if (text.size() % 2 != 0) return bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigitValue(text[i]);
    const int low = hexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) {
      // What was decoded so far may be part of a key.
      wipeBytes(bytes);
      return bytes;
    }
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

}  // namespace quillmere
