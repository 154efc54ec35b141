#include "vault/wallet_mutex.h"

namespace quillmere {

std::recursive_mutex& walletMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace quillmere
