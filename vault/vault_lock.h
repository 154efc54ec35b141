// The lock of the wallet registry: a recursive in-process mutex plus an exclusive lock of
// byte 0 of "wallets.lock", which Kivo takes too before it changes "wallets.json".
#pragma once

#include <cstddef>
#include <mutex>

#include "platform/platform.h"

namespace quillmere {

// One per process. The byte lock is taken at the outermost acquisition of a thread and
// given back at the outermost release, so nested acquisitions cost nothing.
struct VaultLock {
  std::recursive_mutex mutex;
  std::size_t depth = 0;  // guarded by mutex
  platform::LockFile file = platform::InvalidLockFile;
};

VaultLock& vaultLock();

// Waits without time limit. When the lock file cannot be opened or locked, the work goes
// on under the in-process mutex alone.
void acquireVaultLock();
void releaseVaultLock();

// Holds the vault lock for its scope.
class VaultLockGuard {
 public:
  VaultLockGuard() { acquireVaultLock(); }
  ~VaultLockGuard() { releaseVaultLock(); }
  VaultLockGuard(const VaultLockGuard&) = delete;
  VaultLockGuard& operator=(const VaultLockGuard&) = delete;
};

}  // namespace quillmere
