#include "app/wide_text.h"

#include "core/ascii_text.h"

namespace quillmere {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The code point at text[i], moving i past it; a byte that starts no valid sequence is
// taken alone as U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, value = lead & 0x07, least = 0x10000;
  } else {
    ++i;
    return Replacement;
  }
  if (text.size() - i <= static_cast<std::size_t>(extra)) {
    ++i;
    return Replacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return Replacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return Replacement;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return value;
}

template <class Text>
void appendUtf8(Text& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

template <class Wide>
Wide toWide(std::string_view text) {
  Wide wide;
  wide.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = nextCodePoint(text, i);
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0x10000) {
        wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        continue;
      }
    }
    wide += static_cast<wchar_t>(c);
  }
  return wide;
}

template <class Text>
Text toUtf8(std::wstring_view text) {
  Text out;
  // Room for the longest form up front: a password must not leave copies of itself in blocks
  // that a growing string gives back.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if constexpr (sizeof(wchar_t) == 2) c &= 0xFFFF;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (sizeof(wchar_t) == 2 && low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = Replacement;
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace

std::wstring utf8ToWide(std::string_view text) {
  return toWide<std::wstring>(text);
}

SecretWideString secretUtf8ToWide(std::string_view text) {
  return toWide<SecretWideString>(text);
}

std::string wideToUtf8(std::wstring_view text) {
  return toUtf8<std::string>(text);
}

SecretString passwordOfControlText(std::wstring_view text) {
  SecretString pass = toUtf8<SecretString>(text);
  std::size_t end = pass.size();
  while (end > 0 && isAsciiSpace(pass[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && isAsciiSpace(pass[begin])) ++begin;
  pass.resize(end);
  pass.erase(0, begin);
  std::erase(pass, ' ');
  return pass;
}

std::string controlTextOf(std::wstring_view text) {
  return trimSpaces(wideToUtf8(text));
}

}  // namespace quillmere
