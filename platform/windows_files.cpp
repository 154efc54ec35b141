// Files, folders and the vault's byte lock on Windows.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_writes.h"
#include "platform/platform.h"
#include "platform/windows_handle.h"
#include "platform/windows_text.h"

namespace quillmere::platform {

using windows::Handle;
using windows::narrow;
using windows::widePath;

namespace {

// How long a replace refused because another process holds the target open is retried.
// Kivo and virus scanners hold a file for moments, not for seconds.
constexpr auto ReplaceRetryLimit = std::chrono::milliseconds(1000);
constexpr auto ReplaceRetryPause = std::chrono::milliseconds(20);

bool isHeldOpen(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

bool writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The text may be a wallet file with its mnemonic: the copy lives in wiped memory.
SecretString withCrLf(std::string_view bytes) {
  SecretString out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The file is opened without FILE_SHARE_DELETE on purpose: nobody may rename it away while
// it is being written.
bool writeNewFile(const std::wstring& path, std::string_view bytes) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  const bool ok = writeAll(file.handle, bytes) && FlushFileBuffers(file.handle);
  return file.close() && ok;
}

// Kivo opens its files shared for reading and writing, so an in-place rewrite can get in
// where the replace could not: same file, new bytes, cut to the new length.
bool rewriteInPlace(const std::wstring& path, std::string_view bytes) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  const bool ok = writeAll(file.handle, bytes) && SetEndOfFile(file.handle) &&
                  FlushFileBuffers(file.handle);
  return file.close() && ok;
}

// MoveFileExW with the given flags, retried while the target is held open by another
// process. The last error is left for the caller.
bool moveRetrying(const std::wstring& from, const std::wstring& to, DWORD flags) {
  const auto deadline = std::chrono::steady_clock::now() + ReplaceRetryLimit;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    if (!isHeldOpen(error) || std::chrono::steady_clock::now() >= deadline) {
      SetLastError(error);
      return false;
    }
    std::this_thread::sleep_for(ReplaceRetryPause);
  }
}

}  // namespace

char pathSeparator() {
  return '\\';
}

std::string localDataBase() {
  // GetEnvironmentVariableW reads the process's own block, which _wputenv and SetEnvironment
  // both keep current.
  DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size == 0) return ".";
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size);
  if (length == 0 || length >= size) return ".";
  value.resize(length);
  std::string base = narrow(value);
  return base.empty() ? std::string(".") : base;
}

bool createFolders(const std::string& path) {
  if (path.empty()) return false;
  if (pathKind(path) == PathKind::Folder) return true;
  // Each prefix that ends at a separator is a folder to make, except a drive ("C:") or the
  // server and share parts of a UNC path, which cannot be made.
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') start = 2;
  std::size_t uncParts = (path.starts_with("\\\\") || path.starts_with("//")) ? 2 : 0;
  if (uncParts) start = 2;
  for (std::size_t pos = path.find_first_of("/\\", start + 1); ;
       pos = path.find_first_of("/\\", pos + 1)) {
    const std::string prefix = path.substr(0, pos);
    if (uncParts > 0) {
      --uncParts;
    } else if (!prefix.empty() && prefix.back() != ':') {
      if (!CreateDirectoryW(widePath(prefix).c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS && pathKind(prefix) != PathKind::Folder)
        return false;
    }
    if (pos == std::string::npos) break;
  }
  return pathKind(path) == PathKind::Folder;
}

PathKind pathKind(const std::string& path) {
  if (path.empty()) return PathKind::Missing;
  const std::wstring wide = widePath(path);
  if (wide.empty()) return PathKind::Missing;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
  return PathKind::File;
}

bool readFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  Handle file(CreateFileW(widePath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.handle, &size) && size.QuadPart > 0)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[16384];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.handle, buffer, sizeof buffer, &n, nullptr)) {
      bytes.clear();
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, n);
  }
}

bool readFile(const std::string& path, SecretString& bytes) {
  wipeSecret(bytes);
  Handle file(CreateFileW(widePath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  LARGE_INTEGER size{};
  // One byte more than the file has, so that the end shows without growing; a file that grew
  // meanwhile grows the string, whose allocator wipes the block it leaves.
  const bool sized =
      GetFileSizeEx(file.handle, &size) && size.QuadPart > 0 && size.QuadPart < 0x40000000;
  bytes.resize(sized ? static_cast<std::size_t>(size.QuadPart) + 1 : 4096);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    const std::size_t room = std::min<std::size_t>(bytes.size() - got, 0x40000000);
    DWORD n = 0;
    if (!ReadFile(file.handle, bytes.data() + got, static_cast<DWORD>(room), &n, nullptr)) {
      wipeSecret(bytes);
      return false;
    }
    if (n == 0) {
      bytes.resize(got);
      return true;
    }
    got += n;
  }
}

std::string temporaryPathFor(const std::string& path) {
  static const std::uint64_t processNumber =
      (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%016llx-%lu.tmp",
                static_cast<unsigned long long>(processNumber),
                static_cast<unsigned long>(GetCurrentThreadId()));
  return path + suffix;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, WriteOptions options) {
  if (path.empty()) return false;
  const FileWriteScope writing;
  const std::wstring target = widePath(path);
  const std::wstring temp = widePath(temporaryPathFor(path));
  if (target.empty() || temp.empty()) return false;
  const SecretString converted = options.text ? withCrLf(bytes) : SecretString();
  const std::string_view content = options.text ? std::string_view(converted) : bytes;
  if (!writeNewFile(temp, content)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  if (moveRetrying(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  const bool heldOpen = isHeldOpen(GetLastError());
  DeleteFileW(temp.c_str());
  // Only an existing file that another process holds open is rewritten; a replace refused
  // for any other reason leaves it as it was.
  return options.inPlaceFallback && heldOpen && pathKind(path) == PathKind::File &&
         rewriteInPlace(target, content);
}

bool moveFileReplacing(const std::string& from, const std::string& to) {
  const std::wstring source = widePath(from);
  const std::wstring target = widePath(to);
  if (source.empty() || target.empty()) return false;
  return moveRetrying(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

bool copyFileReplacing(const std::string& from, const std::string& to) {
  const std::wstring source = widePath(from);
  const std::wstring target = widePath(to);
  if (source.empty() || target.empty()) return false;
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
}

bool removeFile(const std::string& path) {
  const std::wstring wide = widePath(path);
  return !wide.empty() && DeleteFileW(wide.c_str()) != 0;
}

bool listFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty()) return false;
  const std::wstring pattern = widePath(path + "\\*");
  if (pattern.empty()) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name that is not valid UTF-16 cannot be named back to the system: left out.
    std::string utf8 = narrow(name);
    if (!utf8.empty()) names.push_back(std::move(utf8));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

bool removeEmptyFolder(const std::string& path) {
  const std::wstring wide = widePath(path);
  return !wide.empty() && RemoveDirectoryW(wide.c_str()) != 0;
}

LockFile openLockFile(const std::string& path) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) return InvalidLockFile;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return InvalidLockFile;
  return reinterpret_cast<LockFile>(file);
}

bool lockFirstByte(LockFile file) {
  if (file == InvalidLockFile) return false;
  OVERLAPPED at{};
  return LockFileEx(reinterpret_cast<HANDLE>(file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0;
}

void unlockFirstByte(LockFile file) {
  if (file == InvalidLockFile) return;
  OVERLAPPED at{};
  UnlockFileEx(reinterpret_cast<HANDLE>(file), 0, 1, 0, &at);
}

void closeLockFile(LockFile file) {
  if (file != InvalidLockFile) CloseHandle(reinterpret_cast<HANDLE>(file));
}

}  // namespace quillmere::platform
