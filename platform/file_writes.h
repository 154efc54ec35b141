// The gate of the process's whole-file writes: every writeFileAtomic passes it for its
// length, and the end of the process closes it, so that a process that ends while a worker
// is saving never leaves a file cut off halfway (an in-place rewrite has no old copy to fall
// back on) nor a temporary file behind.
#pragma once

#include <shared_mutex>

namespace quillmere::platform {

namespace detail {

// Never destroyed: a worker may be inside a write while the process ends.
inline std::shared_mutex& fileWriteGate() {
  static std::shared_mutex& gate = *new std::shared_mutex;
  return gate;
}

}  // namespace detail

// Held by a whole-file write for its length.
class FileWriteScope {
 public:
  FileWriteScope() { detail::fileWriteGate().lock_shared(); }
  ~FileWriteScope() { detail::fileWriteGate().unlock_shared(); }
  FileWriteScope(const FileWriteScope&) = delete;
  FileWriteScope& operator=(const FileWriteScope&) = delete;
};

// For the thread that ends the process while workers may still run: waits for the writes
// under way to finish, and holds every later one back until the process has ended. Once
// only; the caller writes nothing afterwards.
inline void stopFileWrites() { detail::fileWriteGate().lock(); }

}  // namespace quillmere::platform
