// Other programs' windows, starting Kivo, and the shell on Windows.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_text.h"

namespace quillmere::platform {

using windows::widen;
using windows::widePath;

namespace {

HWND findTopLevel(const std::string& className) {
  const std::wstring wide = widen(className);
  if (wide.empty()) return nullptr;
  return FindWindowW(wide.c_str(), nullptr);
}

// COM for the shell calls: the caller's apartment when it has one, else one made for the call.
class ComScope {
 public:
  ComScope() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE: already initialised on this thread, still to be balanced. RPC_E_CHANGED_MODE:
    // the thread has a multithreaded apartment, which the shell calls accept as well.
    owned_ = SUCCEEDED(result);
    usable_ = owned_ || result == RPC_E_CHANGED_MODE;
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (owned_) CoUninitialize();
  }
  bool usable() const { return usable_; }

 private:
  bool owned_ = false;
  bool usable_ = false;
};

}  // namespace

bool raiseWindowOfClass(const std::string& className) {
  HWND window = findTopLevel(className);
  if (!window) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  // Windows may refuse the foreground to a process that is not in front itself; the window
  // then flashes in the task bar, which is all that can be asked for.
  SetForegroundWindow(window);
  return true;
}

bool postRegisteredMessage(const std::string& className, const std::string& messageName) {
  const std::wstring name = widen(messageName);
  if (name.empty()) return false;
  const UINT message = RegisterWindowMessageW(name.c_str());
  if (message == 0) return false;
  HWND window = findTopLevel(className);
  return window && PostMessageW(window, message, 0, 0) != 0;
}

bool startDetached(const std::string& program, const std::string& workingFolder) {
  const std::wstring application = widePath(program);
  const std::wstring folder = widePath(workingFolder);
  if (application.empty()) return false;
  // The command line is the program's own path, quoted; CreateProcessW may write to it.
  std::wstring commandLine = L"\"" + widen(program) + L"\"";
  std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(application.c_str(), mutableLine.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started))
    return false;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

bool openUrl(const std::string& url) {
  const std::wstring wide = widen(url);
  if (wide.empty()) return false;
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool showFileInFolder(const std::string& path) {
  std::wstring wide = widen(path);
  if (wide.empty()) return false;
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  ComScope com;
  if (!com.usable()) return false;
  PIDLIST_ABSOLUTE item = nullptr;
  if (FAILED(SHParseDisplayName(wide.c_str(), nullptr, &item, 0, nullptr)) || !item)
    return false;
  const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
  CoTaskMemFree(item);
  return SUCCEEDED(shown);
}

}  // namespace quillmere::platform
