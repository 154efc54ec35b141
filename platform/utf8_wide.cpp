// Portable C++: the same code converts on Windows and in the native tests.
#include "platform/utf8_wide.h"

namespace quillmere::platform {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The code point at text[i], moving i past it; a byte that starts no valid sequence is
// taken alone as U+FFFD and clears clean.
char32_t nextCodePoint(std::string_view text, std::size_t& i, bool& clean) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // Steps over the lead byte alone, which works because i stays on it until the whole sequence has
  // passed. E2 41 therefore gives U+FFFD and then a normal 'A'.
  const auto bad = [&] {
    ++i;
    clean = false;
    return Replacement;
  };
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
    return bad();
  }
  // The bytes left include the lead, so they must exceed extra: E2 82 at the end leaves 2 with
  // extra 2 and is refused. Without this the loop would read past the view.
  if (text.size() - i <= static_cast<std::size_t>(extra)) return bad();
  for (int k = 1; k <= extra; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return bad();
    value = (value << 6) | (next & 0x3F);
  }
  // The lead byte's range does not settle these cases: E0 80 80 decodes to 0, below 0x800; ED A0
  // 80 to the surrogate 0xD800; F4 90 80 80 to 0x110000.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return bad();
  i += static_cast<std::size_t>(extra) + 1;
  return value;
}

// Does not check c, so callers must pass a scalar value. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
template <class Text>
void appendUtf8Of(Text& out, char32_t c) {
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
Wide toWide(std::string_view text, bool* clean) {
  bool allClean = true;
  Wide wide;
  // No sequence yields more wide units than it has bytes (four bytes make at most two), so the
  // string never regrows and a secret leaves no earlier blocks.
  wide.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = nextCodePoint(text, i, allClean);
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0x10000) {
        // U+1F600 less 0x10000 is 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten,
        // 0x200, give 0xDE00.
        wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        continue;
      }
    }
    wide += static_cast<wchar_t>(c);
  }
  if (clean) *clean = allClean;
  return wide;
}

template <class Text>
Text toUtf8(std::wstring_view text, bool* clean) {
  bool allClean = true;
  Text out;
  // With 2-byte wchar_t three bytes per unit is the most needed, since a surrogate pair takes four
  // bytes for its two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if constexpr (sizeof(wchar_t) == 2) c &= 0xFFFF;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      // The second unit is consumed only when it completes a pair; otherwise the next pass reads
      // it afresh.
      if (sizeof(wchar_t) == 2 && low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // Pairs are already joined here, so a surrogate still in c has no partner.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = Replacement;
      allClean = false;
    }
    appendUtf8Of(out, c);
  }
  if (clean) *clean = allClean;
  return out;
}

}  // namespace

std::wstring utf8ToWide(std::string_view text, bool* clean) {
  return toWide<std::wstring>(text, clean);
}

std::string wideToUtf8(std::wstring_view text, bool* clean) {
  return toUtf8<std::string>(text, clean);
}

SecretWideString secretUtf8ToWide(std::string_view text, bool* clean) {
  return toWide<SecretWideString>(text, clean);
}

SecretString secretWideToUtf8(std::wstring_view text, bool* clean) {
  return toUtf8<SecretString>(text, clean);
}

void appendUtf8(std::string& out, char32_t c) {
  appendUtf8Of(out, c);
}

void appendUtf8(SecretString& out, char32_t c) {
  appendUtf8Of(out, c);
}

}  // namespace quillmere::platform
