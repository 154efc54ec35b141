// Starting the program under test and its companions with the case's own LOCALAPPDATA.
#include <cstdio>
#include <cstdlib>

#include "driver.h"

namespace gui {
namespace {

// The driver's own environment with LOCALAPPDATA replaced: a fresh vault for every case.
std::wstring environmentWith(const std::wstring& local_app_data) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  // The block is a run of zero-terminated strings closed by an empty one, so p steps over each
  // string and its terminator until it lands on a zero.
  for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
    // Thirteen characters cover the name and its equals sign, compared without case because
    // Windows ignores case in variable names. The inherited entry is left out so that the one
    // appended below is the only one.
    if (_wcsnicmp(p, L"LOCALAPPDATA=", 13) == 0) continue;
    block += p;
    block.push_back(L'\0');
  }
  FreeEnvironmentStringsW(env);
  block += L"LOCALAPPDATA=" + local_app_data;
  block.push_back(L'\0');
  // The zero before this one ends the last string; this one is the empty string that ends the
  // whole block.
  block.push_back(L'\0');
  return block;
}

// On success the caller owns both handles in info and has to close them. A null out_write means no
// redirection and no inherited handles; otherwise it must be an inheritable handle.
bool spawn(const Session& session, const std::string& program, const std::string& args,
           HANDLE out_write, PROCESS_INFORMATION& info) {
  // With no separate application name, CreateProcessW takes the program from the first token of
  // this line, so the quotes keep a path with spaces in one piece.
  std::wstring command = L"\"" + wide(program) + L"\"";
  if (!args.empty()) command += L" " + wide(args);
  std::wstring env = environmentWith(wide(session.local_app_data));
  STARTUPINFOW start{};
  start.cb = sizeof start;
  if (out_write) {
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = out_write;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  // The program's folder is its working folder as a person's shortcut would give it.
  std::wstring folder = wide(program);
  // Keeps everything up to the last separator: "C:\a\b.exe" gives "C:\a\". A bare file name finds
  // none, npos + 1 wraps to 0 and the folder is empty, so the child gets the driver's own working
  // folder.
  folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
  // CreateProcessW may write into the command line, hence the mutable buffer. The flag tells it
  // that the environment block is wide text.
  const BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, out_write != nullptr,
                                 CREATE_UNICODE_ENVIRONMENT, env.data(),
                                 folder.empty() ? nullptr : folder.c_str(), &start, &info);
  if (!ok) fail("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
  return ok;
}

}  // namespace

std::string dataRoot(const Session& session) { return session.local_app_data + "\\Orbisdale"; }

// The value outlives the driver in the user's registry, which is why wmain puts 96 back once a
// case is over.
void setDisplayDpi(int dpi) {
  // Wine 8 reads the display DPI from the user's desktop settings when a process starts.
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    fail("cannot open the desktop settings to set the DPI");
    return;
  }
  const DWORD value = static_cast<DWORD>(dpi);
  RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
  RegCloseKey(key);
}

// Returns once the process exists and leaves session.main alone; startApp adds the wait for the
// window.
bool startAppOnly(Session& session) {
  setDisplayDpi(session.dpi);
  return spawn(session, session.options.app, "", nullptr, session.app);
}

bool startApp(Session& session, int timeout_ms) {
  if (!startAppOnly(session)) return false;
  // Each try stores its result in session.main, so the handle is in place when the wait succeeds.
  // On a timeout the process keeps running and session.app still owns it, for waitAppEnd or
  // killApp to finish.
  const bool shown = waitFor(
      [&] {
        session.main = findWindowOf(session.app.dwProcessId, L"OrbisdaleQuillmereShell");
        return session.main != nullptr;
      },
      timeout_ms);
  if (!shown) fail("no window of class OrbisdaleQuillmereShell within the time limit");
  // Let the first paint and the start-up refreshes land before anything is read.
  if (shown) {
    WaitForInputIdle(session.app.hProcess, 5000);
    Sleep(200);
  }
  return shown;
}

// Leaves session.app and session.main untouched and runs at the DPI last written. The result is
// the copy's exit code, or -1 if it did not start or had to be ended at the time limit.
long startSecondCopy(Session& session, int timeout_ms) {
  PROCESS_INFORMATION second{};
  if (!spawn(session, session.options.app, "", nullptr, second)) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(second.hProcess, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0) {
    GetExitCodeProcess(second.hProcess, &code);
  } else {
    TerminateProcess(second.hProcess, 99);
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(second.hThread);
  CloseHandle(second.hProcess);
  return static_cast<long>(static_cast<int>(code));
}

// Gives -1 both when there is no process and when it is still running. In the second case the
// handles are kept, so the caller can wait again or go on to killApp, as wmain does.
long waitAppEnd(Session& session, int timeout_ms) {
  if (!session.app.hProcess) return -1;
  if (WaitForSingleObject(session.app.hProcess, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
    return -1;
  DWORD code = 0;
  GetExitCodeProcess(session.app.hProcess, &code);
  CloseHandle(session.app.hThread);
  CloseHandle(session.app.hProcess);
  // A cleared session.app makes a later waitAppEnd or killApp return at once instead of closing
  // the same handles twice.
  session.app = {};
  session.main = nullptr;
  return static_cast<long>(code);
}

void killApp(Session& session) {
  if (!session.app.hProcess) return;
  TerminateProcess(session.app.hProcess, 98);
  // TerminateProcess only starts the ending, so this waits for the process to be really gone
  // before its handles are dropped.
  WaitForSingleObject(session.app.hProcess, 5000);
  CloseHandle(session.app.hThread);
  CloseHandle(session.app.hProcess);
  session.app = {};
  session.main = nullptr;
}

long runKivoSim(const Session& session, const std::string& args, std::string* out,
                int timeout_ms) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return -1;
  // The child should inherit the write end only; the read end stays with the driver.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION info{};
  const bool started = spawn(session, session.options.kivo_sim, args, write, info);
  // The pipe reports its end only when every write handle is closed. If the driver kept this one,
  // the read loop below would never finish.
  CloseHandle(write);
  if (!started) {
    CloseHandle(read);
    return -1;
  }
  // Output is drained before the exit is waited for, since a child facing a full pipe would block
  // in its write and never exit. The time limit therefore counts from the end of the output.
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(read);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(info.hProcess, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0)
    GetExitCodeProcess(info.hProcess, &code);
  else
    TerminateProcess(info.hProcess, 99);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  if (out) *out = text;
  return static_cast<long>(static_cast<int>(code));
}

// The caller owns the returned process handle and must close it; null means the start failed.
HANDLE startKivoSim(const Session& session, const std::string& args) {
  PROCESS_INFORMATION info{};
  if (!spawn(session, session.options.kivo_sim, args, nullptr, info)) return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

}  // namespace gui
