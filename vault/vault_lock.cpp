#include "vault/vault_lock.h"

#include "vault/data_root.h"

namespace quillmere {

VaultLock& vaultLock() {
  // Never destroyed: a worker may still hold it while the process ends.
  static VaultLock& lock = *new VaultLock;
  return lock;
}

void acquireVaultLock() {
  VaultLock& lock = vaultLock();
  lock.mutex.lock();
  if (++lock.depth > 1) return;  // this thread holds the byte lock already
  platform::LockFile file = platform::openLockFile(dataRoot() + "/wallets.lock");
  if (file == platform::InvalidLockFile) return;
  if (!platform::lockFirstByte(file)) {
    platform::closeLockFile(file);
    return;
  }
  lock.file = file;
}

void releaseVaultLock() {
  VaultLock& lock = vaultLock();
  if (--lock.depth == 0 && lock.file != platform::InvalidLockFile) {
    platform::unlockFirstByte(lock.file);
    platform::closeLockFile(lock.file);
    lock.file = platform::InvalidLockFile;
  }
  lock.mutex.unlock();
}

}  // namespace quillmere
