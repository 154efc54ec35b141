// UTF-8 inside the program, wide text only at a Win32 call. wchar_t is UTF-16 on Windows
// (and UTF-32 where it is 4 bytes wide, so the native tests run the same code).
#pragma once

#include <string>
#include <string_view>

#include "platform/secret_memory.h"

namespace quillmere {

// Bytes that are not UTF-8 (bad sequences, overlong forms, surrogates, values past U+10FFFF)
// become U+FFFD each, as MultiByteToWideChar does without its strict flag.
std::wstring utf8ToWide(std::string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string wideToUtf8(std::wstring_view text);

// What controlText gives for a control holding that text: UTF-8, trimmed.
std::string controlTextOf(std::wstring_view text);

// The same two for the application password, in wiped memory; the password as typed (or
// pasted, in WordPress's groups of four) also loses every space inside it.
SecretWideString secretUtf8ToWide(std::string_view text);
SecretString passwordOfControlText(std::wstring_view text);

}  // namespace quillmere
