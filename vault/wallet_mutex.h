// The wallet mutex: guards the loaded wallet and the bound wallet id. Taken before the vault
// lock or the house registry mutex, never after them.
#pragma once

#include <mutex>

namespace quillmere {

std::recursive_mutex& walletMutex();

}  // namespace quillmere
