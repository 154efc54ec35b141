#include "wallet/wallet_state.h"

#include "wallet/secure_wipe.h"

namespace quillmere {

WalletState& walletState() {
  static WalletState state;
  return state;
}

void wipeWalletState(WalletState& state) {
  wipeString(state.payment_priv_hex);
  wipeSecret(state.mnemonic);
  wipeKeyCache(state.key_cache);
  state = WalletState{};
}

}  // namespace quillmere
