/*
 * Gives the tests temporary data roots, small file helpers, control of the environment and child
 * processes, with the system-dependent functions written once for Windows and once for POSIX. A
 * child is started by startProcess or startProcessWritingTo, its captured output is read with
 * readLine, and waitProcess closes that output, collects the exit code and marks the child as
 * finished. killProcess only ends the program, so waitProcess is still needed after it. In a
 * Windows build run under Wine, a program of the machine takes another path: a shell wrapper
 * passes its exit code and captured output through files. The last functions reset the
 * process-wide wallet and binding between tests.
 */
#include "test_support.h"

#include <mutex>

#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// The one place of the tests that speaks to the OS itself: starting, reading and killing child
// processes, the environment and temporary folders differ between Windows and POSIX.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cwchar>

#include "platform/utf8_wide.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. The children are started with it, so they see what
// setEnv and unsetEnv changed.
extern char** environ;
#endif

namespace quillmere::test {

namespace fs = std::filesystem;

namespace {

// Going through u8string makes the bytes count as UTF-8 on every system. From a plain std::string,
// Windows would read them in its own narrow code page.
fs::path pathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

// Records the old values before changing anything, with a flag that tells an unset variable from
// an empty one. If no folder can be made, the assertion returns before the environment is touched.
void TempDataRoot::SetUp() {
  saved_.clear();
  for (const char* name : {"LOCALAPPDATA", "XDG_CONFIG_HOME"}) {
    const char* value = std::getenv(name);
    saved_.push_back({name, value != nullptr, value ? value : ""});
  }
  base_ = makeTempFolder("quillmere-test");
  ASSERT_FALSE(base_.empty());
  setEnv("LOCALAPPDATA", base_);
  setEnv("XDG_CONFIG_HOME", base_ + "/config");
}

void TempDataRoot::TearDown() {
  for (const SavedVariable& variable : saved_) {
    if (variable.set)
      setEnv(variable.name, variable.value);
    else
      unsetEnv(variable.name);
  }
  // Errors are swallowed: a file that cannot be deleted leaves rubbish in the temporary folder but
  // does not fail the test.
  std::error_code ignored;
  fs::remove_all(pathOf(base_), ignored);
}

// Binary mode keeps line ends as they are on disk, so tests can compare exact bytes. A file that
// cannot be opened reads as an empty string, just like an empty file.
std::string readText(const std::string& path) {
  std::ifstream in(pathOf(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates missing parent folders first and replaces any earlier content. A folder that cannot be
// made throws, which fails the calling test.
void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(pathOf(path).parent_path());
  std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
  out << text;
}

// For example, 3 levels around "1" give "[[[1]]]".
std::string nestedArrays(std::size_t levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// Runs the body on a thread with a 1 MiB stack and waits for it. std::thread offers no way to
// choose the stack size, hence pthreads.
void onSmallStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1024 * 1024), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // Passing the address of body is sound because the join below keeps this call alive until the
  // thread is done with it.
  const int started =
      pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
  // Destroyed before the result is checked, so that a failed start does not skip it.
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(started, 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// The lock file has a fixed name in the temporary folder, so separate test processes meet at the
// same lock. If the file cannot be opened, no lock is tried and held_ stays false.
KivoWindowTurn::KivoWindowTurn() {
  const std::u8string path =
      (fs::temp_directory_path() / "quillmere-kivo-window.lock").generic_u8string();
  file_ = platform::openLockFile(std::string(path.begin(), path.end()));
  held_ = file_ != platform::InvalidLockFile && platform::lockFirstByte(file_);
}

// Undoes only the steps that succeeded, and unlocks while the file is still open.
KivoWindowTurn::~KivoWindowTurn() {
  if (held_) platform::unlockFirstByte(file_);
  if (file_ != platform::InvalidLockFile) platform::closeLockFile(file_);
}

// Does not follow links, so a dangling link counts as existing. A path that cannot be examined
// counts as missing.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(pathOf(path), ec));
}

void makeFolders(const std::string& path) {
  fs::create_directories(pathOf(path));
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& text) {
  return platform::utf8ToWide(text);
}

// One argument quoted the way CommandLineToArgvW and the C runtime split it again.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
  // An empty argument must still be quoted, or it would vanish from the command line and shift the
  // ones after it.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote. For a\"b one is pending, so 1 * 2 + 1 = 3
    // are written before the quote; in a\b the single one is written unchanged.
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

// Tries up to 100 random names and returns an empty string when none could be created. The path
// comes back in UTF-8 with forward slashes, so callers can append "/name".
std::string makeTempFolder(const std::string& stem) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return {};
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = temp / (stem + "-" + std::to_string(random() % 1000000000000ULL));
    // False for a folder that was already there: only a fresh one will do.
    if (fs::create_directory(candidate, ec)) {
      const std::u8string text = candidate.generic_u8string();
      return std::string(text.begin(), text.end());
    }
  }
  return {};
}

void setEnv(const char* name, const std::string& value) {
  // Both the Win32 block (GetEnvironmentVariableW, the children) and the C runtime's copy
  // (getenv): they are separate in MinGW's runtime.
  SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
  _wputenv_s(wide(name).c_str(), wide(value).c_str());
}

// The two copies are cleared in different ways: a null value removes the variable from the Win32
// block, an empty one removes it from the C runtime's copy.
void unsetEnv(const char* name) {
  SetEnvironmentVariableW(wide(name).c_str(), nullptr);
  _wputenv_s(wide(name).c_str(), L"");
}

namespace {

std::string narrow(const wchar_t* text) {
  return platform::wideToUtf8(text);
}

// "C:/x" and "C:\x" count; "C:x", which depends on the current folder of the drive, does not.
bool isWindowsAbsolute(const std::string& text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '/' || text[2] == '\\');
}

// Under Wine a test may start a program of the machine itself (php, unzip, a native build's
// tool): Wine runs it, but it knows nothing of drive letters, so the paths it is given, in its
// arguments and its environment, are turned into the machine's own. On Windows there is no such
// program, and this is never used.
using UnixFileName = char*(__cdecl*)(const wchar_t*);

// Null on real Windows, where kernel32 has no such export. The lookup is done once and kept.
UnixFileName unixFileNameFunction() {
  static const auto function = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  return function;
}

// May only be called when unixFileNameFunction() is not null, which isMachineProgram has
// established for its callers. The converted name is allocated on the process heap and must be
// freed there.
std::string unixPath(const std::string& windowsPath) {
  char* converted = unixFileNameFunction()(wide(windowsPath).c_str());
  if (converted == nullptr) return windowsPath;
  std::string out = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return out;
}

// Any file Wine can run that is not a Windows program (which starts with "MZ").
bool isMachineProgram(const std::string& path) {
  if (unixFileNameFunction() == nullptr || path.empty()) return false;
  const std::wstring name = wide(path[0] == '/' ? "Z:" + path : path);
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A path starting with "/" that cannot be opened is still taken for one of the machine's. Any
  // other is left to the ordinary start, which then reports the failure.
  if (file == INVALID_HANDLE_VALUE) return path[0] == '/';
  char magic[2] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, magic, sizeof(magic), &got, nullptr) && got == sizeof(magic);
  CloseHandle(file);
  return !(read && magic[0] == 'M' && magic[1] == 'Z');
}

// This process's environment with every value that is a Windows path made a machine path.
std::wstring machineEnvironment() {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::string text = narrow(entry);
    // The search starts at 1 because Windows keeps hidden entries such as "=C:=C:\dir", whose
    // names begin with the equals sign.
    const size_t equals = text.find('=', 1);
    std::string converted = text;
    if (equals != std::string::npos && isWindowsAbsolute(text.substr(equals + 1)))
      converted = text.substr(0, equals + 1) + unixPath(text.substr(equals + 1));
    block += wide(converted);
    block += L'\0';
  }
  FreeEnvironmentStringsW(strings);
  // Each entry ends with a null character, and one more ends the whole block.
  block += L'\0';
  return block;
}

// Wine gives a program of the machine no process to wait on (the handle is not waitable, there
// is no exit code) and does not connect it to a Windows pipe. It is run through the machine's
// shell, which sends its output to a file when it is captured and writes the exit code to a
// file once it has ended; the reader and waitProcess wait for that.
std::vector<std::string> throughShell(const std::vector<std::string>& argv,
                                      const std::string& statusFile, bool captureStdout) {
  const std::string redirect = captureStdout ? " > '" + statusFile + ".out'" : "";
  // The program and its arguments reach the shell as $0 and $@, so they need no quoting inside the
  // script. The exit code is written to a .tmp file and then renamed, so a reader polling for the
  // status file cannot find it half written.
  std::vector<std::string> wrapped = {
      "/bin/sh", "-c", "\"$0\" \"$@\"" + redirect + "; echo $? > '" + statusFile + ".tmp' && mv '" +
                           statusFile + ".tmp' '" + statusFile + "'"};
  for (const std::string& a : argv) wrapped.push_back(isWindowsAbsolute(a) ? unixPath(a) : a);
  return wrapped;
}

// Starts the program with the given standard handles (nullptr: this process's own).
ChildProcess spawn(const std::vector<std::string>& original, HANDLE out, HANDLE err,
                   bool captureStdout = false) {
  ChildProcess child;
  if (original.empty()) return child;
  const bool machine = isMachineProgram(original[0]);
  std::vector<std::string> argv = original;
  if (machine) {
    // The random number and the process id keep tests running at the same time from sharing a
    // status file.
    std::random_device seed;
    child.machineStatus = "/tmp/quillmere-test-status-" + std::to_string(seed()) +
                          std::to_string(GetCurrentProcessId());
    argv = throughShell(original, child.machineStatus, captureStdout);
  }
  std::wstring commandLine;
  for (const std::string& a : argv) {
    if (!commandLine.empty()) commandLine += L' ';
    appendQuoted(commandLine, wide(a));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // The flag replaces all three standard handles at once, so those the caller did not give are
  // filled in with this process's own.
  if (out != nullptr || err != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out ? out : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = err ? err : GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION info{};
  // Given as the application name, the program is not searched for in PATH, so argv[0] has to be a
  // path to the file.
  const std::wstring program = wide(machine ? "Z:" + argv[0] : argv[0]);  // argv[0] is /bin/sh
  std::wstring environment;
  if (machine) environment = machineEnvironment();
  // Handles marked inheritable pass to the child. The command line goes in as a writable buffer,
  // because CreateProcessW may modify it.
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     machine ? CREATE_UNICODE_ENVIRONMENT : 0,
                     machine ? environment.data() : nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    // A program of the machine has no Windows process id; any positive stand-in will do.
    child.pid = machine ? 1 : static_cast<int>(info.dwProcessId);
    // Kept open for waitProcess and killProcess; waitProcess closes it.
    child.process = reinterpret_cast<std::intptr_t>(info.hProcess);
  }
  return child;
}

// Polls until the file can be opened, with no time limit, then deletes it. The code can therefore
// be fetched only once per child, which is why readLine stores it in machineExit.
int waitForStatusFile(const std::string& statusFile) {
  const std::wstring path = wide("Z:" + statusFile);
  for (;;) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char text[16] = {};
      DWORD got = 0;
      ReadFile(file, text, sizeof(text) - 1, &got, nullptr);
      CloseHandle(file);
      DeleteFileW(path.c_str());
      return std::atoi(text);
    }
    Sleep(5);
  }
}

// Without the inherit flag the handle would mean nothing in the child. Earlier content of the file
// is discarded.
HANDLE createInheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// The program is started only if both files could be opened. This process's handles are closed
// straight away, since the child holds its own.
ChildProcess startProcessWritingTo(const std::vector<std::string>& argv, const std::string& outPath,
                                   const std::string& errPath) {
  HANDLE out = createInheritable(outPath);
  HANDLE err = createInheritable(errPath);
  ChildProcess child;
  if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) child = spawn(argv, out, err);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  return child;
}

ChildProcess startProcess(const std::vector<std::string>& argv, bool captureStdout) {
  if (!captureStdout) return spawn(argv, nullptr, nullptr);
  // No pipe here: the shell wrapper sends the output to a file, which readLine opens later.
  if (isMachineProgram(argv[0])) return spawn(argv, nullptr, nullptr, true);
  ChildProcess child;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return child;
  // Only the write end goes to the child: with the read end it would never see its end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  child = spawn(argv, writeEnd, nullptr);
  // This process must give up its write end, or readLine would wait for more output even after the
  // child has ended.
  CloseHandle(writeEnd);
  // The descriptor takes over the read handle, so closing it in waitProcess closes both. Only when
  // the start failed is the handle closed directly.
  if (child.pid > 0)
    child.stdoutFd = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
  else
    CloseHandle(readEnd);
  return child;
}

// Returns false at the end of the output. A last line without a line end still counts: "a\nb"
// gives "a", then "b", then false.
bool readLine(ChildProcess& child, std::string& line) {
  line.clear();
  // For a program of the machine the first call waits until it has ended, so its lines do not
  // arrive while it runs. Once machineExit is set, later calls skip this.
  if (!child.machineStatus.empty() && child.machineExit < 0 && child.pid > 0) {
    child.machineExit = waitForStatusFile(child.machineStatus);
    const std::wstring out = wide("Z:" + child.machineStatus + ".out");
    child.stdoutFd = _wopen(out.c_str(), _O_RDONLY | _O_BINARY);
    DeleteFileW(out.c_str());
  }
  if (child.stdoutFd < 0) return false;
  char c;
  for (;;) {
    const int n = _read(child.stdoutFd, &c, 1);
    if (n <= 0) return !line.empty();
    if (c == '\n') return true;
    // Dropping the carriage return makes Windows line ends read like Unix ones.
    if (c != '\r') line += c;
  }
}

// Closes the output before waiting, so a child stuck writing to a full pipe gets an error instead
// of blocking both sides. Returns -1 if there is no child to wait for.
int waitProcess(ChildProcess& child) {
  if (child.stdoutFd >= 0) {
    _close(child.stdoutFd);
    child.stdoutFd = -1;
  }
  if (child.pid <= 0) return -1;
  HANDLE process = reinterpret_cast<HANDLE>(child.process);
  if (!child.machineStatus.empty()) {
    CloseHandle(process);
    // Uses the code readLine already fetched, since its status file is gone by then.
    const int code =
        child.machineExit >= 0 ? child.machineExit : waitForStatusFile(child.machineStatus);
    DeleteFileW(wide("Z:" + child.machineStatus + ".out").c_str());
    child = ChildProcess{};
    return code;
  }
  DWORD code = 0;
  const bool done = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                    GetExitCodeProcess(process, &code);
  CloseHandle(process);
  // Marks the child as finished: a second wait returns -1 and killProcess does nothing.
  child.pid = -1;
  child.process = 0;
  return done ? static_cast<int>(code) : -1;
}

bool isWindowsBuild() {
  return true;
}

// Windows has no POSIX mode bits to compare, so tests that ask pass here without a check.
bool hasOwnerOnlyMode(const std::string&) {
  return true;
}

// Expects text with bare "\n": "a\nb" becomes "a\r\nb", while an existing "\r\n" would gain a
// second "\r".
std::string asTextFile(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// KilledStatus becomes the exit code that waitProcess then returns. The process handle stays open
// until that call.
void killProcess(ChildProcess& child) {
  if (child.pid > 0) TerminateProcess(reinterpret_cast<HANDLE>(child.process), KilledStatus);
}

#else

std::string makeTempFolder(const std::string& stem) {
  // mkdtemp makes it 0700, as a vault's base folder should be.
  std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X characters in the string itself, so pattern holds
  // the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void setEnv(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

void unsetEnv(const char* name) {
  unsetenv(name);
}

// The pointers in args refer to the strings of argv, and the list must end with a null pointer.
// posix_spawn does not search PATH, so argv[0] has to be a path.
ChildProcess startProcess(const std::vector<std::string>& argv, bool captureStdout) {
  ChildProcess child;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captureStdout) {
    if (pipe(pipeFds) != 0) return child;
    // In the child the pipe's write end becomes standard output, and the read end, which only this
    // process needs, is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) child.pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  if (captureStdout) {
    // As long as this process held the write end, readLine would never see the end of the output.
    close(pipeFds[1]);
    if (child.pid > 0)
      child.stdoutFd = pipeFds[0];
    else
      close(pipeFds[0]);
  }
  return child;
}

// Reads one byte at a time so that nothing beyond the line is taken from the pipe and lost to the
// next call. A read interrupted by a signal is repeated. Unlike the Windows one, it keeps a "\r".
bool readLine(ChildProcess& child, std::string& line) {
  line.clear();
  char c;
  for (;;) {
    ssize_t n = read(child.stdoutFd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line.empty();
    if (c == '\n') return true;
    line += c;
  }
}

int waitProcess(ChildProcess& child) {
  if (child.stdoutFd >= 0) {
    close(child.stdoutFd);
    child.stdoutFd = -1;
  }
  if (child.pid <= 0) return -1;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(child.pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  child.pid = -1;
  if (done < 0) return -1;
  // Follows the shell's convention: an exit with 3 gives 3, and a death by SIGKILL, signal 9,
  // gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool isWindowsBuild() {
  return false;
}

// Exactly 0600 is required: 0640 fails, and so does a stricter 0400 or a missing file.
bool hasOwnerOnlyMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600;
}

std::string asTextFile(const std::string& text) {
  return text;
}

void killProcess(ChildProcess& child) {
  if (child.pid > 0) kill(child.pid, SIGKILL);
}

// The files are opened in the child as its standard output and error, so there is nothing for this
// process to close.
ChildProcess startProcessWritingTo(const std::vector<std::string>& argv, const std::string& outPath,
                                   const std::string& errPath) {
  ChildProcess child;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ) == 0) child.pid = pid;
  posix_spawn_file_actions_destroy(&files);
  return child;
}

#endif

// Compacts the string in place, where the write position never passes the read position. Only a
// "\r" directly before "\n" goes: "a\r\nb\rc" becomes "a\nb\rc".
std::string withUnixLineEnds(std::string text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
  return text;
}

void forgetBinding() {
  appBinding() = AppBinding{};
}

// Holds the wallet mutex across both steps, so code that takes the same mutex cannot find the
// wallet gone but the old binding still there. forgetBinding takes no lock itself and can be
// called with it held.
void forgetWallet() {
  std::lock_guard lock(walletMutex());
  unloadWallet();
  forgetBinding();
}

}  // namespace quillmere::test

namespace quillmere {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ConnectResult and not in quillmere::test. Failed comparisons then show the status number and the
// text instead of raw bytes.
void PrintTo(const ConnectResult& result, std::ostream* out) {
  *out << "{status " << static_cast<int>(result.status) << ", \"" << result.text << "\"}";
}

}  // namespace quillmere
