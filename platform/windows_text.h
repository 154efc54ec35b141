// UTF-8 <-> UTF-16 for the Windows files of the platform layer; not part of platform.h.
// Every text crosses here on its way to or from a Win32 call, and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace quillmere::platform::windows {

// utf8ToWide and wideToUtf8 (platform/utf8_wide.h) for the Win32 names and paths of this
// layer, which must never name something other than what the program meant: text that is
// not clean converts to an empty text, which every caller then treats as a path or name that
// does not exist.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// A path for the wide file calls: '/' becomes '\\', and a long absolute path gets the
// "\\?\" prefix so that it is not cut at MAX_PATH. Short and relative paths stay as they are.
std::wstring widePath(std::string_view path);

}  // namespace quillmere::platform::windows
