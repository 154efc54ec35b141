/*
 * Helpers that turn text from UTF-8 to UTF-16 and back through the platform layer, and that find a
 * window by walking the top-level windows until one fits.
 */
#include "win32_helpers.h"

#include <cwchar>

#include "platform/utf8_wide.h"

namespace gui {

// Shown text, converted leniently: a bad byte or a lone surrogate becomes U+FFFD.
std::wstring wide(const std::string& utf8) {
  return quillmere::platform::utf8ToWide(utf8);
}

std::string utf8(const std::wstring& text) {
  return quillmere::platform::wideToUtf8(text);
}

HWND findWindowOf(DWORD pid, const wchar_t* class_name) {
  struct Search {
    DWORD pid;
    const wchar_t* name;
    HWND found;
  } search{pid, class_name, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Holds 127 characters and the terminator; GetClassNameW cuts a longer class name, which
        // then matches nothing.
        wchar_t name[128] = {};
        GetClassNameW(window, name, 128);
        if ((s->pid == 0 || owner == s->pid) && wcscmp(name, s->name) == 0 &&
            IsWindowVisible(window)) {
          s->found = window;
          // FALSE ends the enumeration, so the first match is kept; with none, found stays
          // nullptr.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace gui
