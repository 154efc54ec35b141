// UTF-8 inside the program, UTF-16 at a Win32 call. wchar_t is UTF-16 on Windows (and UTF-32
// where it is 4 bytes wide, so the native tests run the same code).
//
// One rule for text that is not clean: each bad piece becomes U+FFFD, as MultiByteToWideChar
// does without its strict flag, and the call reports that it was not clean. Text that is
// only shown is shown with its replacements; a caller that must not act on changed text (a
// path, a Win32 name, a command line) refuses it when clean comes back false.
#pragma once

#include <string>
#include <string_view>

#include "platform/secret_memory.h"

namespace quillmere::platform {

// A byte that starts no valid sequence (a stray continuation byte, a lead byte of 0xC0, 0xC1
// or 0xF5 and above, an overlong form, a surrogate, a value past U+10FFFF, a sequence cut
// short) becomes one U+FFFD and the next byte is read afresh. NUL is a character like any
// other. When clean is given it is set: true only when nothing was replaced.
std::wstring utf8ToWide(std::string_view text, bool* clean = nullptr);

// A surrogate without its partner (and, where wchar_t is 4 bytes, any surrogate or a value
// past U+10FFFF) becomes U+FFFD; clean as above.
std::string wideToUtf8(std::wstring_view text, bool* clean = nullptr);

// The same two in memory that is wiped when released, for the application password. The
// UTF-8 result has room for its longest form from the start, so that a growing string leaves
// no copies of it behind.
SecretWideString secretUtf8ToWide(std::string_view text, bool* clean = nullptr);
SecretString secretWideToUtf8(std::wstring_view text, bool* clean = nullptr);

// Appends the UTF-8 form of one code point, which must be a scalar value (U+0000 to U+10FFFF,
// not a surrogate): for the callers that have already decoded and checked it.
void appendUtf8(std::string& out, char32_t c);
void appendUtf8(SecretString& out, char32_t c);

}  // namespace quillmere::platform
