// ASCII text routines shared by every layer: case folding, white space and trimming. Each
// looks at single bytes and never at the locale, so bytes of 0x80 and above (the bytes of a
// UTF-8 character) are never folded, never white space and never cut.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// ASCII A to Z become a to z (or the other way); every other byte, including those of 0x80
// and above, stays. The only case folding the program does.
char toLowerAscii(char c);
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);

// ASCII letters and digits.
bool isAsciiAlnum(char c);

// The C locale's white space: space, tab, line feed, vertical tab, form feed and carriage
// return, tested on the byte itself (std::isspace on a plain char is undefined for bytes
// above 0x7F and may count some of them as space in other locales).
bool isAsciiSpace(char c);

// Removes leading and trailing isAsciiSpace bytes; inner white space stays.
std::string trimSpaces(std::string_view text);

// Space, tab, carriage return and line feed only: the padding of a line of text or of a file.
bool isBlankOrLineEnd(char c);

// Removes leading and trailing isBlankOrLineEnd bytes; a vertical tab, a form feed and inner
// white space stay.
std::string trimAsciiSpace(std::string_view text);

// True when the text is empty or holds only isBlankOrLineEnd bytes.
bool isBlankText(std::string_view text);

}  // namespace quillmere
