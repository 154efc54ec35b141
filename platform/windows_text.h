// UTF-8 <-> UTF-16 for the Windows files of the platform layer; not part of platform.h.
// Every text crosses here on its way to or from a Win32 call, and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace quillmere::platform::windows {

// Invalid UTF-8 or UTF-16 converts to an empty text, which every caller then treats as a
// path or name that does not exist.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// A path for the wide file calls: '/' becomes '\\', and a long absolute path gets the
// "\\?\" prefix so that it is not cut at MAX_PATH. Short and relative paths stay as they are.
std::wstring widePath(std::string_view path);

}  // namespace quillmere::platform::windows
