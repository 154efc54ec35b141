// This program's own file and the resources carried inside it, on Windows.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_text.h"

namespace quillmere::platform {

namespace {

constexpr WORD PluginResourceId = 2;
// Anything shorter is not the plugin: the text counts as empty then.
constexpr DWORD PluginMinimumSize = 16;

// The full path of this program's file. The buffer grows until the path fits, so a program
// below a folder deeper than MAX_PATH is found too. It starts well below MAX_PATH so that the
// growing is what every install deeper than a few folders goes through, not a rare path.
std::wstring moduleFileName() {
  std::wstring buffer(128, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) {
      buffer.resize(length);
      return buffer;
    }
    if (buffer.size() >= 32768 * 2) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string programFolder() {
  std::wstring path = moduleFileName();
  // A long path comes back with the "\\?\" prefix, which the rest of the program never sees.
  if (path.starts_with(L"\\\\?\\UNC\\"))
    path = L"\\\\" + path.substr(8);
  else if (path.starts_with(L"\\\\?\\"))
    path = path.substr(4);
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  return windows::narrow(std::wstring_view(path).substr(0, cut));
}

std::string programFileName(std::string_view stem) {
  return std::string(stem) + ".exe";
}

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(windows::narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool restrictLibrarySearch() {
  // Every later load by name, ours or a library's, then searches System32 alone.
  return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
}

std::string_view embeddedPluginText() {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(PluginResourceId),
                              MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return {};
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(module, found);
  if (!bytes || size < PluginMinimumSize) return {};
  // A resource stays mapped for the life of the module: the view never dangles.
  return std::string_view(static_cast<const char*>(bytes), size);
}

}  // namespace quillmere::platform
