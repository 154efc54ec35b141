/*
 * Ties the process's one WalletState to the bound wallet's file, leaving file work and key
 * derivation to the wallet store. A derivation also hands back an ordinals address, which goes to
 * the house registry under the state's identity key when neither is empty.
 */
#include "vault/wallet_file.h"

#include <string>

#include "vault/app_binding.h"
#include "vault/data_root.h"
#include "vault/house_registry.h"
#include "wallet/wallet_state.h"
#include "wallet/wallet_store.h"

namespace quillmere {

namespace {

// The house registry keeps the ordinals address of each identity the process derived.
void reportOrdinals(const WalletState& state, const std::string& ordinals) {
  if (!state.identity_pub_hex.empty() && !ordinals.empty())
    setOrdAddress(state.identity_pub_hex, ordinals);
}

}  // namespace

std::string walletFilePath() {
  std::string path = boundWalletFile();
  if (!path.empty()) return path;
  return dataRoot() + "/orbisdale_kivo.json";
}

bool loadWallet() {
  WalletState& state = walletState();
  // Both fields filled count as loaded, so a repeated call neither reads the file nor looks at the
  // binding.
  if (!state.payment_priv_hex.empty() && !state.payment_address.empty()) return true;
  if (boundWalletId().empty()) return false;
  std::string ordinals;
  const bool loaded = loadWalletFrom(walletFilePath(), state, ordinals);
  reportOrdinals(state, ordinals);
  return loaded;
}

bool updateWalletKeys() {
  WalletState& state = walletState();
  std::string ordinals;
  const bool derived = deriveWalletStateKeys(state, ordinals);
  reportOrdinals(state, ordinals);
  return derived;
}

void refreshWallet() {
  WalletState& state = walletState();
  if (state.payment_priv_hex.empty() || state.payment_address.empty()) return;
  std::string ordinals;
  if (refreshWalletFrom(walletFilePath(), state, ordinals)) reportOrdinals(state, ordinals);
}

bool saveWallet() {
  // With no wallet bound, walletFilePath() names the older single-wallet file, so without this
  // check the state would be written there.
  if (boundWalletId().empty()) return false;
  return saveWalletTo(walletFilePath(), walletState());
}

}  // namespace quillmere
