#include "vault/wallet_view.h"

#include <mutex>

#include "quillmere/build_config.h"
#include "vault/app_binding.h"
#include "wallet/wallet_state.h"

namespace quillmere {

namespace {

// Held only for the length of a copy, and never while another lock is taken. Neither is ever
// destroyed: a worker may still publish while the process ends.
std::mutex& viewMutex() {
  static std::mutex& mutex = *new std::mutex;
  return mutex;
}

WalletView& sharedView() {
  static WalletView& view = *new WalletView;
  return view;
}

}  // namespace

WalletView walletView() {
  std::lock_guard lock(viewMutex());
  return sharedView();
}

WalletView publishWalletView() {
  const WalletState& state = walletState();
  WalletView view;
  if (!state.payment_priv_hex.empty() && !state.payment_address.empty()) {
    view.connected = state.is_hd && !appBinding().bound_wallet_id.empty();
    view.payment_address = state.payment_address;
    view.identity_pubkey = state.is_hd ? state.identity_pub_hex : state.payment_pub_hex;
    if (!state.paymail.empty()) view.house_paymail = state.paymail + "@" + std::string(HouseDomain);
  }
  std::lock_guard lock(viewMutex());
  sharedView() = view;
  return view;
}

}  // namespace quillmere
