// The wallet registry "wallets.json" that Kivo keeps in the vault, and the two changes this
// program makes to it.
#pragma once

#include <string>

#include "core/json_file.h"

namespace quillmere {

// The registry as an object whose "wallets" is an array: a missing, unreadable or malformed
// file reads as {"wallets": []}. Nothing is written back. The caller holds the vault lock.
Json readVaultRegistry();

// Replaces "wallets.json" atomically with the document (two-space indent, one line end).
// False leaves the previous file untouched. The caller holds the vault lock.
bool writeVaultRegistry(const Json& registry);

// Moves a wallet of the older single-wallet layout ("orbisdale_kivo.json") into the registry
// as "Wallet 1" when the registry lists no wallet. Runs inside the caller's vault lock.
void migrateSingleWallet();

// Sets the display name of every registry entry with that wallet id. Takes the vault lock.
void setWalletName(const std::string& walletId, const std::string& name);

}  // namespace quillmere
