#include "test_support.h"

#include <mutex>

#include "test_wallets.h"
#include "vault/app_binding.h"
#include "vault/wallet_access.h"
#include "vault/wallet_mutex.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace quillmere::test {

namespace fs = std::filesystem;

void TempDataRoot::SetUp() {
  saved_.clear();
  for (const char* name : {"LOCALAPPDATA", "XDG_CONFIG_HOME"}) {
    const char* value = std::getenv(name);
    saved_.push_back({name, value != nullptr, value ? value : ""});
  }
  std::string pattern = (fs::temp_directory_path() / "quillmere-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  base_ = pattern;
  setenv("LOCALAPPDATA", base_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (base_ + "/config").c_str(), 1);
}

void TempDataRoot::TearDown() {
  for (const SavedVariable& variable : saved_) {
    if (variable.set)
      setenv(variable.name, variable.value.c_str(), 1);
    else
      unsetenv(variable.name);
  }
  std::error_code ignored;
  fs::remove_all(base_, ignored);
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string nestedArrays(std::size_t levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

void onSmallStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1024 * 1024), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  const int started =
      pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(started, 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

void makeFolders(const std::string& path) {
  fs::create_directories(path);
}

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
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) child.pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  if (captureStdout) {
    close(pipeFds[1]);
    if (child.pid > 0)
      child.stdoutFd = pipeFds[0];
    else
      close(pipeFds[0]);
  }
  return child;
}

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
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void forgetWallet() {
  std::lock_guard lock(walletMutex());
  unloadWallet();
  appBinding() = AppBinding{};
}

}  // namespace quillmere::test
