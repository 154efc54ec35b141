// POSIX side of the platform layer (Linux): plain system calls, no windowing.
#include "platform/file_writes.h"
#include "platform/platform.h"
#include "platform/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

// Carries out the layer's file, lock and program-start calls with Linux system calls, and reports
// a refused call through the return value. Descriptors that live within one function sit in an Fd,
// so early returns close them; a lock file's descriptor instead goes to the caller, who opens,
// locks, unlocks and closes in that order. Whole-file writes go through a temporary name, a flush,
// a rename and a flush of the folder. Programs are started with this process's environment, either
// detached through a reporting pipe or waited for until they exit.
extern char** environ;

namespace quillmere::platform {

using posix::envText;
using posix::Fd;
using posix::writeAll;

namespace {

// Works on the text alone: "a/b" gives "a", "/b" gives "/", and a bare "b" gives "." so that the
// result can always be opened as a folder.
std::string parentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename durable: the directory entry itself is flushed.
void syncFolder(const std::string& folder) {
  // Best effort: a folder that cannot be opened is passed over, since the rename itself has
  // already taken effect by then.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

char pathSeparator() {
  return '/';
}

std::string localDataBase() {
  std::string base = envText("LOCALAPPDATA");
  if (!base.empty()) return base;
  base = envText("XDG_DATA_HOME");
  if (!base.empty()) return base;
  std::string home = envText("HOME");
  if (home.empty()) return ".";
  return home + "/.local/share";
}

bool createFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading slash. "/a/b" makes "/a" first; the next search
    // finds no slash, so the prefix is the whole path, "/a/b" is made and the loop ends.
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty()) continue;
    // EEXIST is normal for parents that are already there, or that another process made meanwhile.
    // It also comes back when a plain file has the name, which is why the result rests on the
    // final stat.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PathKind pathKind(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link counts as what it points to and a dangling link is
  // Missing.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

std::string programFolder() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string exe(buffer, static_cast<std::size_t>(n));
  std::size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string programFileName(std::string_view stem) {
  return std::string(stem);
}

bool restrictLibrarySearch() {
  return true;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

bool readFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return false;
  struct stat st {};
  // Opening a folder read-only succeeds on Linux, so it has to be turned away here.
  if (::fstat(fd.fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // The size is only a hint for the reservation; the loop reads until read returns 0, so a file
  // that reports size 0 or changes length is still read to its end.
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool readFile(const std::string& path, SecretString& bytes) {
  wipeSecret(bytes);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return false;
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // One byte more than the file has, so that the end shows without growing; a file that grew
  // meanwhile grows the string, whose allocator wipes the block it leaves.
  bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
  std::size_t got = 0;
  for (;;) {
    // A 100-byte file starts with 101 bytes of room: the first read can take 100, the next has 1
    // byte left to ask for and gets 0, and the string shrinks to 100. Doubling when full keeps the
    // requested length above 0, as a zero-length read would look like the end of the file.
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      wipeSecret(bytes);
      return false;
    }
    if (n == 0) {
      bytes.resize(got);
      return true;
    }
    got += static_cast<std::size_t>(n);
  }
}

std::string temporaryPathFor(const std::string& path) {
  // Drawn at the first call and shared by all threads; the thread id in the suffix tells them
  // apart.
  static const std::uint64_t processNumber =
      (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%016llx-%lld.tmp",
                static_cast<unsigned long long>(processNumber), static_cast<long long>(::gettid()));
  return path + suffix;
}

// The temporary file lies in the target's own folder, so the rename stays within one file system.
// The text and inPlaceFallback options change nothing here: rename replaces a target even while
// others hold it open.
bool writeFileAtomic(const std::string& path, std::string_view bytes, WriteOptions options) {
  if (path.empty()) return false;
  const FileWriteScope writing;
  const std::string temp = temporaryPathFor(path);
  const mode_t mode = options.secret ? 0600 : 0644;
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.fd < 0) return false;
  // A temporary file left by an earlier run may carry wider rights than asked for.
  if (options.secret) ::fchmod(fd.fd, 0600);
  // The flush must come before the rename, or a crash could leave the new name on a file whose
  // bytes never reached the disk.
  bool ok = writeAll(fd.fd, bytes) && ::fsync(fd.fd) == 0;
  // release() keeps the Fd from closing the number a second time. close stands first in the
  // expression so that it runs even after a failed write.
  ok = (::close(fd.release()) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  syncFolder(parentOf(path));
  return true;
}

bool copyFileReplacing(const std::string& from, const std::string& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return false;
  struct stat st {};
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The source's permission bits, less the umask, apply only when the target is created; an
  // existing target keeps its own. It is emptied at once, so a later failure leaves it incomplete.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777));
  if (out.fd < 0) return false;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (!writeAll(out.fd, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
  }
  if (::fsync(out.fd) != 0) return false;
  return ::close(out.release()) == 0;
}

bool moveFileReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Only a move between file systems falls back to copying. The copy is flushed before the source
  // is unlinked, and if that unlink fails, the result is false with both files present.
  if (errno != EXDEV) return false;
  if (!copyFileReplacing(from, to)) return false;
  return ::unlink(from.c_str()) == 0;
}

bool removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool listFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* folder = ::opendir(path.c_str());
  if (!folder) return false;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return true;
}

bool removeEmptyFolder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

LockFile openLockFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd < 0 ? InvalidLockFile : static_cast<LockFile>(fd);
}

// fcntl record locks belong to the process, not the descriptor, and vanish when any
// descriptor of the file is closed: only the vault lock may open "wallets.lock".
bool lockFirstByte(LockFile file) {
  // The range is byte 0 alone, and it may lie past the end of the file, so an empty lock file
  // works. Since the lock belongs to the process, it does not hold back other threads of this one.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  for (;;) {
    if (::fcntl(static_cast<int>(file), F_SETLKW, &lock) == 0) return true;
    // A signal merely interrupts the wait, which starts again; other errors, such as a detected
    // deadlock, end it.
    if (errno != EINTR) return false;
  }
}

void unlockFirstByte(LockFile file) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  ::fcntl(static_cast<int>(file), F_SETLK, &lock);
}

void closeLockFile(LockFile file) {
  if (file != InvalidLockFile) ::close(static_cast<int>(file));
}

// There is no X11 side yet: without it no window of another program can be found.
bool raiseWindowOfClass(const std::string&) {
  return false;
}
bool postRegisteredMessage(const std::string&, const std::string&) {
  return false;
}

bool startDetached(const std::string& program, const std::string& workingFolder) {
  // A double fork leaves the program a child of init, so it never becomes our zombie; the
  // intermediate child reports through the pipe whether the start worked.
  int pipeFds[2];
  // Close-on-exec keeps the pipe out of the started program. With no stray write end open, the
  // parent's read ends even if the child dies without reporting.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    ::setsid();
    char result = 0;
    // The folder changes in the child only, so the caller's working folder stays as it is. A
    // relative program path is then resolved from the new folder.
    if (::chdir(workingFolder.c_str()) == 0) {
      posix_spawnattr_t attr;
      posix_spawnattr_init(&attr);
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      pid_t grandchild = 0;
      // posix_spawn returns the error number itself, 0 meaning success. The program gets its own
      // path as its sole argument.
      if (::posix_spawn(&grandchild, program.c_str(), nullptr, &attr, argv, environ) == 0)
        result = 1;
      posix_spawnattr_destroy(&attr);
    }
    ssize_t ignored = ::write(pipeFds[1], &result, 1);
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char result = 0;
  ssize_t n;
  do {
    n = ::read(pipeFds[0], &result, 1);
  } while (n < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  int status = 0;
  // Reaps the intermediate child, which exits right after its report, so the wait does not last as
  // long as the started program.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Success needs both the byte and its value 1: end of file gives n == 0, and a failed chdir or
  // spawn sends 0.
  return n == 1 && result == 1;
}

namespace {

bool runXdgOpen(const std::string& target) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  // The target is passed as one argument without a shell, so spaces or "&" in it need no quoting.
  // xdg-open is looked up on PATH.
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // Blocks the caller until xdg-open exits, since its exit code is the result.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool openUrl(const std::string& url) {
  return runXdgOpen(url);
}

// xdg-open has no way to select a file, so the folder is opened instead.
bool showFileInFolder(const std::string& path) {
  return runXdgOpen(parentOf(path));
}

}  // namespace quillmere::platform
