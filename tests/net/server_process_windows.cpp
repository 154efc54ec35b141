/*
 * Starts the scripted server and talks with it through files in its folder: its first line arrives
 * in "ready", and a "stop" file asks it to end. The server gets its paths through machinePath,
 * while this process opens the local form of the same files. startServerProcess takes the owner
 * lock before it starts the child, and its failures go through stopServerProcess, which releases
 * only what was obtained so far.
 */
#include "server_process.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillmere::test {

namespace {

constexpr int StartTimeoutMs = 15000;

bool fileExists(const std::string& path) {
  // With an error code a failed lookup reads as "not there" instead of throwing, so the wait for
  // the file goes on.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::u8path(path), ec);
}

}  // namespace

std::string localPath(const std::string& machinePath) {
  if (!machinePath.empty() && machinePath.front() == '/') return "Z:" + machinePath;
  return machinePath;
}

std::string machinePath(const std::string& localPath) {
  std::string out = localPath;
  for (char& c : out)
    if (c == '\\') c = '/';
  // "Z:\tmp\a" has become "Z:/tmp/a" by now and leaves as "/tmp/a"; a path on another drive keeps
  // its letter.
  if (out.size() >= 3 && (out[0] == 'Z' || out[0] == 'z') && out[1] == ':' && out[2] == '/')
    out.erase(0, 2);
  return out;
}

bool serverRunning(const ServerProcess& process) {
  return process.child.pid > 0;
}

std::string startServerProcess(const std::string& folder, const std::string& configPath,
                               ServerProcess& process) {
  process = ServerProcess{};
  process.folder = folder;
  // Held until the server is stopped: a test process that dies lets go of it, and the server
  // sees that and ends, so no server of a killed test keeps the host addresses.
  const std::string lockPath = folder + "/owner.lock";
  process.ownerLock = platform::openLockFile(lockPath);
  if (process.ownerLock == platform::InvalidLockFile ||
      !platform::lockFirstByte(process.ownerLock)) {
    stopServerProcess(process);
    return "cannot lock " + lockPath;
  }
  const std::string readyPath = folder + "/ready";
  process.child = startProcess({QUILLMERE_PYTHON3, QUILLMERE_SCRIPTED_SERVER, "--config",
                                machinePath(configPath), "--ready-file", machinePath(readyPath),
                                "--stop-file", machinePath(folder + "/stop"), "--owner-lock",
                                machinePath(lockPath)});
  if (process.child.pid <= 0) {
    stopServerProcess(process);
    return "cannot start " QUILLMERE_PYTHON3;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  std::string line;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fileExists(readyPath)) {
      std::ifstream in(std::filesystem::u8path(readyPath), std::ios::binary);
      std::getline(in, line);
      break;
    }
    Sleep(5);
  }
  // A time-out leaves line empty, which stops the child just as a stated reason does.
  if (line != "ready") stopServerProcess(process);
  return line;
}

void stopServerProcess(ServerProcess& process) {
  if (process.child.pid > 0) {
    // The request has to be there before the wait, and the folder is still needed here, so the
    // struct is reset last.
    std::ofstream(std::filesystem::u8path(process.folder + "/stop")).put('\n');
    waitProcess(process.child);
  }
  if (process.ownerLock != platform::InvalidLockFile) {
    platform::unlockFirstByte(process.ownerLock);
    platform::closeLockFile(process.ownerLock);
  }
  process = ServerProcess{};
}

}  // namespace quillmere::test
