// The scripted server's process, started and stopped the way this platform can: a forked child
// that dies with the test on POSIX; under Wine, where python3 is a program of the machine that
// Wine gives no process handle or pipe, a child that reports through files and ends when the
// test lets go of a lock.
#pragma once

#include <string>

#include "test_support.h"

namespace quillmere::test {

// A path that the test network or a program of the machine names (a Linux path) as this process
// opens it, and back. The same path on POSIX; under Wine the machine's root is drive Z:.
std::string localPath(const std::string& machinePath);
std::string machinePath(const std::string& localPath);

struct ServerProcess {
  int pid = -1;                   // POSIX: the forked child
  ChildProcess child;             // Windows: the child started through the machine's shell
  platform::LockFile ownerLock = platform::InvalidLockFile;  // Windows: held for its life
  std::string folder;             // local path of the server's folder
};

bool serverRunning(const ServerProcess& process);

// Starts the scripted server with its configuration file (a local path inside folder) and
// waits for its first line: "ready", or its reason for not starting (empty when it said
// nothing in time). process is left running only on "ready".
std::string startServerProcess(const std::string& folder, const std::string& configPath,
                               ServerProcess& process);
// Stops it and waits for it. Safe on a process that is not running.
void stopServerProcess(ServerProcess& process);

}  // namespace quillmere::test
