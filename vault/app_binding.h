// Which wallet of the vault this installed copy of the program is bound to, kept in a bind
// file per installed copy below "/binds".
#pragma once

#include <string>

namespace quillmere {

struct AppBinding {
  std::string app_name;         // "Quillmere"
  std::string instance;         // the folder of the program file, UTF-8
  std::string bound_wallet_id;  // empty when none is bound; guarded by the wallet mutex
};

// The process's binding. bound_wallet_id is read and written under the wallet mutex once
// start-up is over.
AppBinding& appBinding();

// Start-up, before any window or worker exists: under the vault lock, moves an older
// single-wallet file into the registry, then binds the wallet named by the bind file or,
// failing that, the vault's only wallet.
void initAppBinding(const std::string& instance, const std::string& appName);

// The bind file of this instance; creates the "/binds" folder.
std::string bindFilePath();

// The "wallet_id" of the bind file on disk; empty when missing, damaged or not usable as a
// wallet id.
std::string bindFileWalletId();

// Binds the wallet in memory and in the bind file. An empty or unusable id does nothing.
// True when the bind file was written; false leaves the binding in memory only.
bool bindWallet(const std::string& walletId);

// Forgets the binding in memory and deletes the bind file. The caller holds the wallet
// mutex. False when a bind file is still there afterwards: the next start would bind again.
bool clearBinding();

// A copy of bound_wallet_id, taken under the wallet mutex.
std::string boundWalletId();

// The data root followed by "/wallets/", the bound wallet id and "/wallet.json"; empty when
// no wallet is bound.
std::string boundWalletFile();

}  // namespace quillmere
