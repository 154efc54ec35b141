// Reading the bound wallet's file into the process's WalletState, taking over what Kivo
// changed in it since, and writing the state back. The caller holds the wallet mutex.
#pragma once

#include <string>

namespace quillmere {

// The bound wallet's "wallet.json"; with no wallet bound, the older single-wallet file
// "orbisdale_kivo.json" at the data root.
std::string walletFilePath();

// True when the state holds a usable wallet: a payment address, and for a mnemonic wallet an
// identity key. Returns at once while a wallet is loaded; a failed load leaves the state as it
// was when the file could not be read, parsed or is locked.
bool loadWallet();

// Takes over the receive counters (which only grow), the avatar and the paymail that Kivo
// changed in the file; re-derives the keys only when recv[1] changed.
void refreshWallet();

// Derives the wallet's keys into the state and reports the ordinals address to the house
// registry. For a key-only wallet: whether it has a payment address.
bool updateWalletKeys();

// Writes a loaded mnemonic wallet back to its file, whole or not at all (the file holds the
// mnemonic). False with no wallet bound, for a key-only wallet, or when the write failed.
bool saveWallet();

}  // namespace quillmere
