// Making wallets the way Kivo does: a wallet file per wallet below "/wallets", registered in
// "wallets.json", or the older single-wallet file at the data root.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json_file.h"

namespace quillmere::kivosim {

struct NewWallet {
  std::string mnemonic;                // a mnemonic wallet when non-empty
  std::string priv;                    // otherwise a key-only wallet: 64 hex characters
  std::optional<std::string> pub;      // key-only: stored as given
  std::optional<std::string> address;  // key-only: stored as given
  std::optional<std::string> paymail;
  std::optional<std::string> id;    // a fresh id when absent
  std::optional<std::string> name;  // "Wallet N" when absent, N its place in the registry
  bool active = false;
};

// Refuses what Kivo would never store: a mnemonic that is not 12 valid BIP39 words, a
// private key that is not 32 bytes of hex, a public key that is not 33 bytes of hex.
bool checkNewWallet(const NewWallet& wallet, std::string& error);

// The wallet document Kivo writes for a new wallet.
Json newWalletDocument(const NewWallet& wallet);

// Under the vault lock: writes each wallet's file, then adds the wallets to "wallets.json"
// in the given order (and sets "active" when asked). Appends the ids to ids. On failure
// nothing stays registered and the files already written are removed again.
bool createWallets(const std::vector<NewWallet>& wallets, std::vector<std::string>& ids,
                   std::string& error);

// Writes "orbisdale_kivo.json". An existing file is never replaced: it may be the only copy
// of someone's mnemonic.
bool writeSingleWallet(const NewWallet& wallet, std::string& error);

void wipeNewWallet(NewWallet& wallet);

}  // namespace quillmere::kivosim
