// A process that ends while a worker still works on the process-wide records, as the
// program does when its window closes during a connect or a job: the worker takes the wallet
// mutex, rewrites the wallet state and the window's copy, reads the site settings and takes
// the vault's and the house registry's mutexes, over and over, while main returns. Exits 0
// when nothing it uses was destroyed under it.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "site/site_settings.h"
#include "vault/app_binding.h"
#include "vault/house_registry.h"
#include "vault/vault_lock.h"
#include "vault/wallet_mutex.h"
#include "vault/wallet_view.h"
#include "wallet/wallet_state.h"

using namespace quillmere;

namespace {

std::atomic<long> rounds{0};

void work() {
  for (long n = 0;; ++n) {
    {
      std::lock_guard lock(walletMutex());
      WalletState& state = walletState();
      // Long enough to live on the heap, so that a destroyed string is a freed block.
      state.payment_priv_hex.assign(64, static_cast<char>('a' + n % 6));
      state.payment_address.assign(34, static_cast<char>('A' + n % 26));
      state.paymail.assign(40, static_cast<char>('a' + n % 26));
      appBinding().bound_wallet_id.assign(40, static_cast<char>('0' + n % 10));
      publishWalletView();
    }
    const WalletView view = walletView();
    const std::string site = siteSettings().site + view.payment_address;
    {
      std::lock_guard registry(houseRegistryMutex());
      std::lock_guard vault(vaultLock().mutex);
    }
    if (site.empty()) return;
    rounds.fetch_add(1);
  }
}

}  // namespace

int main() {
  siteSettings().site = "https://shop.test/with/a/path/long/enough/for/the/heap";
  std::thread(work).detach();
  while (rounds.load() < 2000) std::this_thread::yield();
  return 0;
}
