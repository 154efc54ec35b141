// What the window shows of the bound wallet: a copy kept beside the wallet state, so that the
// window thread reads it without the wallet mutex (which a connect worker may hold while it
// waits for the vault lock) and without touching any file.
#pragma once

#include <string>

namespace quillmere {

struct WalletView {
  bool connected = false;       // bound, loaded, and a mnemonic wallet
  std::string payment_address;  // empty when no wallet is loaded
  std::string identity_pubkey;  // a mnemonic wallet's identity key, a key-only wallet's payment key
  std::string house_paymail;    // the house label, "@" and HouseDomain; empty without a label
};

// The latest copy. Never waits on the wallet mutex, the vault lock or the disk.
WalletView walletView();

// Brings the copy in line with the wallet state and gives the copy made. The caller holds the
// wallet mutex; nothing here reads a file or takes another lock of the vault.
WalletView publishWalletView();

}  // namespace quillmere
