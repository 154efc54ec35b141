/*
 * Runs the scripted server as a direct child and reads its standard output through a pipe until
 * the first line tells whether it came up. startServerProcess forks, records the pid in the
 * caller's ServerProcess, and calls stopServerProcess when that line is anything but "ready", so a
 * failed start leaves no child behind. The pid alone decides whether a server counts as running,
 * and stopping resets the whole struct.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace quillmere::test {

namespace {

constexpr int StartTimeoutMs = 15000;
constexpr int StopGraceMs = 3000;

// Waits for the child to end, up to timeoutMs; true when it was reaped.
bool reapWithin(int pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    // 0 means the child still runs. An error other than EINTR, such as ECHILD, means no child is
    // left to wait for, so it counts as ended too.
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::string localPath(const std::string& machinePath) {
  return machinePath;
}

std::string machinePath(const std::string& localPath) {
  return localPath;
}

bool serverRunning(const ServerProcess& process) {
  return process.pid > 0;
}

std::string startServerProcess(const std::string& folder, const std::string& configPath,
                               ServerProcess& process) {
  // The old contents are overwritten, not stopped, so the caller passes a process that is not
  // running.
  process = ServerProcess{};
  process.folder = folder;
  int pipeFds[2];
  // O_CLOEXEC closes both pipe ends at exec; the copy that dup2 puts on standard output does not
  // inherit the flag and stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "pipe failed";
  const std::string python = QUILLMERE_PYTHON3;
  const std::string script = QUILLMERE_SCRIPTED_SERVER;
  std::vector<char*> argv = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                             const_cast<char*>("--config"), const_cast<char*>(configPath.c_str()),
                             nullptr};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The server must not outlive a test that crashes or is killed by its time-out. (The
    // signal comes when the forking thread ends, so start servers on the test's own thread.)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died between fork and prctl would send no signal any more; the changed parent
    // pid shows that case.
    if (getppid() != parent) _exit(127);
    dup2(pipeFds[1], STDOUT_FILENO);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While this copy of the write end stayed open, a server that exits early would never give end
  // of file below.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return "fork failed";
  }
  process.pid = pid;

  // Its first line: "ready" once it listens everywhere, else its reason.
  std::string line;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    ssize_t n = read(pipeFds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of file ends the loop as a newline does, so a child whose exec failed gives an empty
    // line.
    if (n <= 0 || c == '\n') ended = true;
    if (n == 1 && c != '\n') line += c;
  }
  close(pipeFds[0]);
  if (line != "ready") stopServerProcess(process);
  return line;
}

void stopServerProcess(ServerProcess& process) {
  if (process.pid > 0) {
    kill(process.pid, SIGTERM);
    if (!reapWithin(process.pid, StopGraceMs)) {
      kill(process.pid, SIGKILL);
      int status = 0;
      while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  process = ServerProcess{};
}

}  // namespace quillmere::test
