// The Windows side of the release tests: what a user's shell does with the installed program.
//
//   quillmere_window_probe start LINK CLASS      resolves the shortcut LINK as the shell does,
//                                                starts its target in its working folder and
//                                                waits for a visible window of class CLASS;
//                                                prints the target and the process id
//   quillmere_window_probe close CLASS           asks that window to close and waits for its
//                                                process to end
//   quillmere_window_probe version EXE           prints the version resource's strings
//   quillmere_window_probe answer                waits for a message box of any program,
//                                                prints its caption and text, presses its OK
//
// Exit code 0 when it did what was asked, 1 otherwise (with the reason on standard error).
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

#include "../gui/win32_helpers.h"

namespace {

using gui::findWindowOf;
using gui::utf8;

int failWith(const std::string& what) {
  std::fprintf(stderr, "window_probe: %s\n", what.c_str());
  return 1;
}

int start(const wchar_t* link, const wchar_t* class_name) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return failWith("no COM");
  IShellLinkW* shell_link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {};
  bool read = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, reinterpret_cast<void**>(&shell_link))) &&
              SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(link, STGM_READ)) &&
              SUCCEEDED(shell_link->GetPath(target, MAX_PATH, nullptr, 0)) &&
              SUCCEEDED(shell_link->GetWorkingDirectory(folder, MAX_PATH));
  if (file) file->Release();
  if (shell_link) shell_link->Release();
  CoUninitialize();
  if (!read || !target[0]) return failWith("cannot read the shortcut " + utf8(link));

  std::wstring command = L"\"" + std::wstring(target) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(target, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder[0] ? folder : nullptr, &startup, &process))
    return failWith("cannot start " + utf8(target) + " (error " + std::to_string(GetLastError()) + ")");
  CloseHandle(process.hThread);
  for (int waited = 0; waited < 30000; waited += 50) {
    if (findWindowOf(process.dwProcessId, class_name)) {
      std::printf("%s\n%s\n%lu\n", utf8(target).c_str(), utf8(folder).c_str(), process.dwProcessId);
      CloseHandle(process.hProcess);
      return 0;
    }
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      CloseHandle(process.hProcess);
      return failWith(utf8(target) + " ended (exit " + std::to_string(code) + ") without a window");
    }
  }
  CloseHandle(process.hProcess);
  return failWith("no window of class " + utf8(class_name) + " within 30 s");
}

int close(const wchar_t* class_name) {
  HWND window = findWindowOf(0, class_name);
  if (!window) return failWith("no window of class " + utf8(class_name));
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  PostMessageW(window, WM_CLOSE, 0, 0);
  const bool ended = process && WaitForSingleObject(process, 15000) == WAIT_OBJECT_0;
  if (process) CloseHandle(process);
  return ended ? 0 : failWith("the program did not end within 15 s of its window's close");
}

int answer() {
  for (int waited = 0; waited < 20000; waited += 50) {
    HWND box = findWindowOf(0, L"#32770");
    if (box) {
      wchar_t caption[256] = {}, text[1024] = {};
      GetWindowTextW(box, caption, 256);
      // A message box shows its text in the static control 0xFFFF.
      GetDlgItemTextW(box, 0xFFFF, text, 1024);
      std::printf("%s\n%s\n", utf8(caption).c_str(), utf8(text).c_str());
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(50);
  }
  return failWith("no message box within 20 s");
}

int version(const wchar_t* exe) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
  if (size == 0) return failWith("no version resource in " + utf8(exe));
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(exe, 0, size, block.data())) return failWith("cannot read it");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
    std::printf("FileVersionNumber=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                LOWORD(fixed->dwFileVersionLS));
  for (const wchar_t* name : {L"ProductName", L"FileDescription", L"CompanyName", L"FileVersion",
                              L"ProductVersion", L"LegalCopyright", L"OriginalFilename"}) {
    wchar_t* value = nullptr;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value)
      std::printf("%s=%s\n", utf8(name).c_str(), utf8(value).c_str());
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring verb = argc > 1 ? argv[1] : L"";
  if (verb == L"start" && argc == 4) return start(argv[2], argv[3]);
  if (verb == L"close" && argc == 3) return close(argv[2]);
  if (verb == L"version" && argc == 3) return version(argv[2]);
  if (verb == L"answer" && argc == 2) return answer();
  std::fprintf(stderr, "usage: quillmere_window_probe start LINK CLASS | close CLASS | version EXE | answer\n");
  return 2;
}
