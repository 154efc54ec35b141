// Shared pieces of the native tests: a fresh data root per test, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "typed_json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillmere::test {

// Points LOCALAPPDATA, and XDG_CONFIG_HOME (where the per-user secret key lives), at a new
// empty temporary folder for the life of the fixture, so every test gets a vault and a key
// of its own and never touches the real ones, and removes the folder afterwards.
class TempDataRoot : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The folder LOCALAPPDATA points at.
  const std::string& base() const { return base_; }
  // The data root: base() + the platform's separator + "Orbisdale".
  std::string root() const { return base_ + platform::pathSeparator() + "Orbisdale"; }

 private:
  std::string base_;
  struct SavedVariable {
    const char* name;
    bool set = false;
    std::string value;
  };
  std::vector<SavedVariable> saved_;
};

// Forgets the program's binding to a wallet (its instance and bound wallet), as at start-up.
void forgetBinding();

// A fresh data root and no binding, before and after each test.
class UnboundTest : public TempDataRoot {
 protected:
  void SetUp() override {
    TempDataRoot::SetUp();
    forgetBinding();
  }
  void TearDown() override {
    forgetBinding();
    TempDataRoot::TearDown();
  }
};

// Unloads (and wipes) the wallet and forgets the binding, under the wallet mutex.
void forgetWallet();

// A fresh data root with no wallet loaded or bound, before and after each test.
class WalletTest : public TempDataRoot {
 protected:
  void SetUp() override {
    TempDataRoot::SetUp();
    forgetWallet();
  }
  void TearDown() override {
    forgetWallet();
    TempDataRoot::TearDown();
  }
};

// Windows of one class are found by class alone, so the tests that show a Kivo window and
// the ones that must find none take turns, across the processes of a parallel run, while one
// of these is held.
class KivoWindowTurn {
 public:
  KivoWindowTurn();
  ~KivoWindowTurn();
  KivoWindowTurn(const KivoWindowTurn&) = delete;
  KivoWindowTurn& operator=(const KivoWindowTurn&) = delete;
  bool held() const { return held_; }

 private:
  platform::LockFile file_ = platform::InvalidLockFile;
  bool held_ = false;
};

// Sets or removes a variable of this process's environment, which the children it starts
// inherit and the platform layer reads.
void setEnv(const char* name, const std::string& value);
void unsetEnv(const char* name);

// True in the Windows build: for the few expectations that differ by design (the data root's
// fallback, file modes).
bool isWindowsBuild();

// True when the file's mode lets only its owner read and write it (0600). Windows files have
// no such mode (the user's profile folder's ACL guards them): always true there.
bool hasOwnerOnlyMode(const std::string& path);

// Makes a new empty folder in the system's temporary folder; its path, or empty on failure.
std::string makeTempFolder(const std::string& stem);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
bool exists(const std::string& path);
void makeFolders(const std::string& path);

// "[[[ ... ]]]" with the given number of brackets each side around inner: far deeper than any
// real document, yet only about 2 bytes a level, so well inside every size limit.
std::string nestedArrays(std::size_t levels, const std::string& inner = "");
// The nesting that overflowed a 1 MB stack in the recursive copy and dump of a document.
inline constexpr std::size_t HostileNesting = 10000;

// Runs body on a new thread with a 1 MB stack, what a Windows thread gets, and waits for it:
// recursion that would only fit the 8 MB of a Linux main thread fails here as it would there.
void onSmallStack(const std::function<void()>& body);


// A real child process, started with this process's environment.
struct ChildProcess {
  int pid = -1;
  int stdoutFd = -1;            // the read end of its standard output, when captured
  std::intptr_t process = 0;    // Windows: the process handle
  std::string machineStatus;    // under Wine, a program of the machine: its exit code's file
  int machineExit = -1;         // and that exit code, once read
};

// Starts argv[0] with the arguments; pid stays -1 when it could not be started.
ChildProcess startProcess(const std::vector<std::string>& argv, bool captureStdout = false);
// Starts argv[0] with its standard output and error written to the two files (made anew).
ChildProcess startProcessWritingTo(const std::vector<std::string>& argv, const std::string& outPath,
                                   const std::string& errPath);
// The bytes of a text file as this platform writes it: "\n" as "\r\n" on Windows.
std::string asTextFile(const std::string& text);
// The text with every "\r\n" made "\n".
std::string withUnixLineEnds(std::string text);
// Reads one line of the child's standard output (without the line end); false at its end.
bool readLine(ChildProcess& child, std::string& line);
// Waits for the child: its exit code, or 128 + the signal that ended it.
int waitProcess(ChildProcess& child);
// Ends the child at once, as a crash or a kill from outside would (SIGKILL on POSIX,
// TerminateProcess on Windows); waitProcess then gives KilledStatus.
void killProcess(ChildProcess& child);
inline constexpr int KilledStatus = 128 + 9;

}  // namespace quillmere::test

namespace quillmere {

struct ConnectResult;

// A failing check shows a connect's status (by its number) and its text.
void PrintTo(const ConnectResult& result, std::ostream* out);

}  // namespace quillmere
