// Win32 pieces that the GUI driver and the release probe share: text between UTF-8 and the
// wide strings of the API, and finding a program's window.
#pragma once

#include <windows.h>

#include <string>

namespace gui {

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);

// The first visible top-level window of class class_name that belongs to process pid (any
// process when pid is 0), or nullptr.
HWND findWindowOf(DWORD pid, const wchar_t* class_name);

}  // namespace gui
