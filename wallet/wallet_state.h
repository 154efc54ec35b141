// The bound wallet as this process holds it: what the wallet file says, plus the keys derived
// from it. One per process, reached only through the wallet access operations, under the
// wallet mutex.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/secret_memory.h"
#include "wallet/contacts.h"
#include "wallet/wallet_keys.h"

namespace quillmere {

// One entry of the wallet's ordinals list; carried back to the file unchanged.
struct OrdItem {
  std::string origin;
  std::string txid;
  std::uint32_t vout = 0;
  std::string type;
  std::string address;
  std::string name;
  std::string icon;
  std::string amt;
  std::string dec;
  std::string token_id;
  bool hidden = false;
  bool created = true;

  bool operator==(const OrdItem&) const = default;
};

struct WalletState {
  SecretString mnemonic;  // as stored; empty for a key-only wallet
  bool is_hd = false;     // the document carried a mnemonic
  bool backup = false;
  // Slot 1 bounds the payment key index, slot 5 is the ordinals key index; the others are
  // only carried back to the file.
  std::array<std::uint32_t, 6> recv{};
  std::uint32_t show = 0;
  std::string payment_priv_hex;
  std::string payment_pub_hex;
  std::string payment_address;
  std::string identity_pub_hex;  // empty for a key-only wallet
  std::string identity_address;
  std::string paymail;  // the house label, without domain
  std::string ord_avatar;
  std::vector<OrdItem> ord_owned;
  std::vector<Contact> contacts;
  KeyCache key_cache;
};

WalletState& walletState();

// Overwrites the private key text, the mnemonic and the key cache, then empties every field.
void wipeWalletState(WalletState& state);

}  // namespace quillmere
