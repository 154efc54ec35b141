// Text conversion at the Win32 boundary.
#include "platform/windows_text.h"

#include <windows.h>

#include <climits>
#include <utility>

#include "platform/utf8_wide.h"

namespace quillmere::platform::windows {

// Past INT_MAX no Win32 call takes the length.
std::wstring widen(std::string_view text) {
  if (text.size() > INT_MAX) return {};
  bool clean = false;
  std::wstring wide = utf8ToWide(text, &clean);
  return clean ? wide : std::wstring();
}

std::string narrow(std::wstring_view text) {
  if (text.size() > INT_MAX) return {};
  bool clean = false;
  std::string utf8 = wideToUtf8(text, &clean);
  return clean ? utf8 : std::string();
}

namespace {

// CreateDirectoryW refuses a path longer than MAX_PATH less room for an 8.3 file name.
constexpr std::size_t ShortPathLimit = MAX_PATH - 12;

bool isDriveAbsolute(std::wstring_view path) {
  return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') ||
                              (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && path[2] == L'\\';
}

// The "\\?\" form is taken literally: "." and ".." parts are not resolved in it.
bool hasDotParts(std::wstring_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view part = path.substr(start, end - start);
    if (part == L"." || part == L"..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::wstring widePath(std::string_view path) {
  std::wstring wide = widen(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.size() < ShortPathLimit || wide.starts_with(L"\\\\?\\") || hasDotParts(wide))
    return wide;
  // Doubled separators are not folded in the "\\?\" form either.
  std::wstring folded;
  folded.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i)
    if (!(i > 1 && wide[i] == L'\\' && folded.back() == L'\\')) folded += wide[i];
  wide = std::move(folded);
  if (isDriveAbsolute(wide)) return L"\\\\?\\" + wide;
  if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
  return wide;
}

}  // namespace quillmere::platform::windows
