// Shared pieces of the native tests: a fresh data root per test, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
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
  // base() + "/Orbisdale".
  std::string root() const { return base_ + "/Orbisdale"; }

 private:
  std::string base_;
  struct SavedVariable {
    const char* name;
    bool set = false;
    std::string value;
  };
  std::vector<SavedVariable> saved_;
};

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
  int stdoutFd = -1;  // the read end of its standard output, when captured
};

// Starts argv[0] with the arguments; pid stays -1 when it could not be started.
ChildProcess startProcess(const std::vector<std::string>& argv, bool captureStdout = false);
// Reads one line of the child's standard output (without the line end); false at its end.
bool readLine(ChildProcess& child, std::string& line);
// Waits for the child: its exit code, or 128 + the signal that ended it.
int waitProcess(ChildProcess& child);

}  // namespace quillmere::test
