// What the window shows of the bound wallet: a copy kept beside the wallet state, so that the
// window thread reads it without the wallet mutex (which a connect worker may hold while it
// waits for the vault lock) and without touching any file.
#pragma once

#include <string>

namespace quillmere {

struct WalletView {
  bool connected = false;       // bound, loaded, and a mnemonic wallet
  std::string payment_address;  // empty when no wallet is loaded
  std::string identity_pubkey;  // as identityPubkey() gives it
  std::string house_paymail;    // as housePaymail() gives it
};

// The latest copy. Never waits on the wallet mutex, the vault lock or the disk.
WalletView walletView();

// Brings the copy in line with the wallet state. The caller holds the wallet mutex; nothing
// here reads a file or takes another lock of the vault.
void publishWalletView();

}  // namespace quillmere
