// The bound wallet's file as Kivo may leave it: loading and refreshing never crash, and a
// wallet that loads has the payment address its state claims.
#include <mutex>

#include "fuzz_support.h"
#include "vault/app_binding.h"
#include "vault/wallet_file.h"
#include "vault/wallet_mutex.h"
#include "wallet/wallet_state.h"

using namespace quillmere;

namespace {
std::string walletFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useTemporaryDataRoot();
  initAppBinding("/opt/quillmere", "Quillmere");
  bindWallet("1734000000001");
  walletFile = walletFilePath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(walletMutex());
  wipeWalletState(walletState());
  fuzz::writeBytes(walletFile, data, size);
  if (loadWallet()) {
    QUILLMERE_FUZZ_CHECK(!walletState().payment_address.empty());
    refreshWallet();
  }
  wipeWalletState(walletState());
  return 0;
}
