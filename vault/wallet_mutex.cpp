#include "vault/wallet_mutex.h"

namespace quillmere {

std::recursive_mutex& walletMutex() {
  // Never destroyed: a worker may still hold it while the process ends.
  static std::recursive_mutex& mutex = *new std::recursive_mutex;
  return mutex;
}

}  // namespace quillmere
