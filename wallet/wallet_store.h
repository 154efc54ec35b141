// The wallet file as Kivo writes it: a path in, a wallet state out, and back. Nothing here
// knows which wallet is bound or where the vault is; the caller holds the wallet mutex.
#pragma once

#include <string>

#include "wallet/wallet_state.h"

namespace quillmere {

// Reads the wallet at path into state. True for a usable wallet: a payment address, and for a
// mnemonic wallet an identity key. A file that cannot be read or parsed, or is locked, leaves
// the state as it was; a wallet that fails later has its keys forgotten. ordinals gets the
// ordinals address derived for a mnemonic wallet (empty otherwise).
bool loadWalletFrom(const std::string& path, WalletState& state, std::string& ordinals);

// Takes over the receive counters (which only grow), the avatar and the paymail that Kivo
// changed in the file. True when recv[1] changed and the keys were derived again, with
// ordinals set as for a load.
bool refreshWalletFrom(const std::string& path, WalletState& state, std::string& ordinals);

// Derives a mnemonic wallet's keys into the state (ordinals as above). For a key-only wallet:
// whether it has a payment address.
bool deriveWalletStateKeys(WalletState& state, std::string& ordinals);

// Writes a mnemonic wallet to path, whole or not at all (the file holds the mnemonic). False
// for a key-only wallet or when the write failed.
bool saveWalletTo(const std::string& path, const WalletState& state);

}  // namespace quillmere
