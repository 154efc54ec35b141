#include "wallet/wallet_state.h"

#include "core/secure_wipe.h"

namespace quillmere {

WalletState& walletState() {
  // Never destroyed: a worker may still use it while the process ends.
  static WalletState& state = *new WalletState;
  return state;
}

void wipeWalletState(WalletState& state) {
  wipeString(state.payment_priv_hex);
  wipeSecret(state.mnemonic);
  wipeKeyCache(state.key_cache);
  state = WalletState{};
}

}  // namespace quillmere
