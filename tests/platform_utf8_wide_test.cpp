// UTF-8 <-> UTF-16 at the Win32 boundary: bad input becomes U+FFFD and is reported as not
// clean, so text that is shown is still shown and a path or name made of it is refused.
#include "platform/utf8_wide.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include "platform/windows_text.h"
#endif

namespace quillmere::platform {
namespace {

// A code point past U+FFFF takes two units where wchar_t holds 16 bits, as on Windows, and one
// where it holds 32, so the expected values below choose by this.
constexpr bool Utf16 = sizeof(wchar_t) == 2;

TEST(Utf8Wide, RoundTripsEveryPlane) {
  const std::string text = "a\xC3\xA9\xE2\x80\xA2\xF0\x9F\x98\x80z";  // a é • 😀 z
  // Set to the opposite of the expected answer, so a conversion that never writes the flag fails.
  bool clean = false;
  const std::wstring wide = utf8ToWide(text, &clean);
  EXPECT_TRUE(clean);
  // Five characters of one, two, three, four and one UTF-8 bytes; only the four-byte one becomes a
  // surrogate pair, which makes six units.
  EXPECT_EQ(wide.size(), Utf16 ? 6u : 5u);
  EXPECT_EQ(wide[2], static_cast<wchar_t>(0x2022));
  clean = false;
  EXPECT_EQ(wideToUtf8(wide, &clean), text);
  EXPECT_TRUE(clean);
}

TEST(Utf8Wide, BadBytesBecomeReplacementCharactersAndAreReported) {
  // Each bad byte yields its own U+FFFD, not one for the whole broken sequence: E2 80 at the end
  // gives two, F4 90 80 80 gives four. A good byte after a bad one survives, as the "a" after C3
  // does.
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring expected;
    bool clean;
  } cases[] = {
      {"empty", "", L"", true},
      {"NUL is a character", std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
      {"highest code point", "\xF4\x8F\xBF\xBF", Utf16 ? L"\xDBFF\xDFFF" : L"\U0010FFFF", true},
      {"stray continuation", "a\x80" "b", L"a\xFFFD" L"b", false},
      {"truncated at the end", "a\xE2\x80", L"a\xFFFD\xFFFD", false},
      {"truncated four bytes", "\xF0\x9F\x98", L"\xFFFD\xFFFD\xFFFD", false},
      {"cut by an ASCII byte", "\xC3" "a", L"\xFFFD" L"a", false},
      {"overlong slash", "\xC0\xAF", L"\xFFFD\xFFFD", false},
      {"overlong three bytes", "\xE0\x80\xAF", L"\xFFFD\xFFFD\xFFFD", false},
      {"overlong NUL", "\xC0\x80", L"\xFFFD\xFFFD", false},
      {"encoded surrogate", "\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD", false},
      {"lead byte 0xF5", "\xF5\x80\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD", false},
  };
  for (const Case& c : cases) {
    bool clean = !c.clean;
    EXPECT_EQ(utf8ToWide(c.bytes, &clean), c.expected) << c.name;
    EXPECT_EQ(clean, c.clean) << c.name;
    clean = !c.clean;
    // The secret variant must agree with the plain one on text and flag; the view lets its own
    // string type be compared.
    EXPECT_EQ(std::wstring_view(secretUtf8ToWide(c.bytes, &clean)), c.expected) << c.name;
    EXPECT_EQ(clean, c.clean) << c.name;
  }
}

TEST(Utf8Wide, UnpairedSurrogatesBecomeReplacementCharactersAndAreReported) {
  const auto units = [](std::initializer_list<unsigned> list) {
    std::wstring wide;
    for (unsigned unit : list) wide += static_cast<wchar_t>(unit);
    return wide;
  };
  // EF BF BD is U+FFFD in UTF-8. In D83D D83D DE00 the first unit is replaced alone, and the
  // second must still be free to pair with DE00 into U+1F600; a converter that skipped both would
  // lose it.
  struct Case {
    const char* name;
    std::wstring wide;
    std::string expected;
    bool clean;
  } cases[] = {
      {"NUL is a character", units({'a', 0, 'b'}), std::string("a\0b", 3), true},
      {"lone high at the end", units({'a', 0xD800}), "a\xEF\xBF\xBD", false},
      {"lone low", units({0xDC00, 'a'}), "\xEF\xBF\xBD" "a", false},
      {"high before a high", units({0xD83D, 0xD83D, 0xDE00}),
       Utf16 ? "\xEF\xBF\xBD\xF0\x9F\x98\x80" : "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"reversed pair", units({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD", false},
  };
  for (const Case& c : cases) {
    bool clean = !c.clean;
    EXPECT_EQ(wideToUtf8(c.wide, &clean), c.expected) << c.name;
    EXPECT_EQ(clean, c.clean) << c.name;
    clean = !c.clean;
    EXPECT_EQ(std::string_view(secretWideToUtf8(c.wide, &clean)), c.expected) << c.name;
    EXPECT_EQ(clean, c.clean) << c.name;
  }
  // Where wchar_t holds 32 bits a pair is two surrogates, and a unit can be past U+10FFFF.
  if constexpr (!Utf16) {
    bool clean = true;
    EXPECT_EQ(wideToUtf8(units({0xD83D, 0xDE00}), &clean), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_FALSE(clean);
    clean = true;
    EXPECT_EQ(wideToUtf8(units({0x110000}), &clean), "\xEF\xBF\xBD");
    EXPECT_FALSE(clean);
  }
}

#ifdef _WIN32
// The names and paths the platform layer gives to Win32 refuse what is not clean.
TEST(Utf8Wide, WindowsNamesAndPathsRefuseTextThatIsNotClean) {
  // The empty string is the refusal. A lone E9 is é in Latin-1 but a cut three-byte sequence in
  // UTF-8, so the path is refused whole and no file with U+FFFD in its name is touched.
  EXPECT_EQ(windows::widen("C:\\caf\xC3\xA9"), L"C:\\caf\x00E9");
  EXPECT_EQ(windows::widen("C:\\caf\xE9"), L"");
  EXPECT_EQ(windows::widePath("C:/caf\xE9/x"), L"");
  EXPECT_EQ(windows::narrow(L"caf\x00E9"), "caf\xC3\xA9");
  EXPECT_EQ(windows::narrow(std::wstring(L"a") + static_cast<wchar_t>(0xD800)), "");
}
#endif

}  // namespace
}  // namespace quillmere::platform
