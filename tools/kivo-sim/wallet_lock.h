// Locking a wallet the two ways Kivo marks one: the wallet file replaced by its sealed
// document, or a ".seal" companion file beside it.
#pragma once

#include <optional>
#include <string>

#include "tools/kivo-sim/wallet_files.h"

namespace quillmere::kivosim {

struct LockRequest {
  std::optional<std::string> password;  // seal the document under this password
  bool companion = false;               // create the ".seal" companion
};

// The document must be a plain wallet document. Both kinds of lock may be asked at once.
bool lockWallet(const WalletTarget& target, const LockRequest& request, std::string& error);

// Restores the plain document of a sealed file (which needs the password it was sealed with)
// and removes a companion. A wallet with neither is an error, and so is a wrong password,
// which leaves everything as it was.
bool unlockWallet(const WalletTarget& target, const std::optional<std::string>& password,
                  std::string& error);

}  // namespace quillmere::kivosim
