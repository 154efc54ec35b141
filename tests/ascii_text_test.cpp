// Base64 of the settings file and the Basic credentials, and the ASCII case folding and
// trimming of typed text.
#include <gtest/gtest.h>

#include <string>

#include "core/ascii_text.h"
#include "core/base64.h"

namespace quillmere {
namespace {

TEST(Base64Test, EncodesTheRfcVectorsAndDecodesThemBack) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // Bytes above 0x7F and the last two letters of the alphabet.
      {std::string("\xFB\xEF\xBE\x00\xFF", 5), "++++AP8="},
      {"\xFF\xFF\xFF", "////"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64Encode(c.bytes), c.text);
    EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (std::size_t length = 0; length <= bytes.size(); length += 37)
    EXPECT_EQ(base64Decode(base64Encode(bytes.substr(length))), bytes.substr(length));
}

TEST(Base64Test, DecodingSkipsEveryCharacterOutsideTheAlphabet) {
  // "=", white space, URL-safe letters and bytes above 0x7F (which index a table as negative
  // chars if read signed) all stand anywhere without changing the bytes.
  for (const char* text : {"Zm9vYmFy", "Zm9v\r\nYmFy", "=Z=m=9=v=Y=m=F=y=", " Zm 9v\tYm\vFy\f",
                           "Zm9v-_YmFy", "\xC3\xA9Zm9vYmFy\xFF\x80"})
    EXPECT_EQ(base64Decode(text), "foobar") << text;
}

TEST(Base64Test, DecodingDropsBitsThatDoNotFillAByte) {
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"Zm9v", "foo"}, {"Zm9", "fo"}, {"Zm", "f"}, {"Z", ""}, {"Zm9vY", "foo"}, {"===", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
}

TEST(AsciiCaseTest, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string text;
    std::string lower;
    std::string upper;
  } cases[] = {
      // The letters next to the ranges ("@", "[", "`", "{") are not letters.
      {"AZaz09@.-_[`{", "azaz09@.-_[`{", "AZAZ09@.-_[`{"},
      // "Ä" and "ä" in UTF-8 and a lone high byte stay as they are.
      {"\xC3\x84X\xFF", "\xC3\x84x\xFF", "\xC3\x84X\xFF"},
      {"\xC3\xA4x", "\xC3\xA4x", "\xC3\xA4X"},
      {std::string("A\0b", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toLowerAscii(c.text), c.lower) << c.text;
    EXPECT_EQ(toUpperAscii(c.text), c.upper) << c.text;
  }
}

TEST(TrimSpacesTest, RemovesCWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\r\n  Bob Smith \t", "Bob Smith"},
      {"a\tb", "a\tb"},
      // Never white space: a NUL, and the bytes of U+0085 and U+00A0, which some locales
      // count as space when read one byte at a time.
      {std::string("\0a\0", 3), std::string("\0a\0", 3)},
      {"\xC2\x85x\xC2\xA0", "\xC2\x85x\xC2\xA0"},
      {" \xA0 ", "\xA0"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimSpaces(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace quillmere
