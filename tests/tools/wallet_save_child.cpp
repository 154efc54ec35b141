// A process that saves the bound wallet over and over, for the test that kills it mid-save.
// With LOCALAPPDATA pointing at a vault whose registry lists one wallet:
//   wallet_save_child N   loads the wallet, prints "saving", then saves it N times, each time
//                         with a paymail of another length so that the file's size changes.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "vault/app_binding.h"
#include "vault/wallet_file.h"
#include "vault/wallet_mutex.h"
#include "wallet/wallet_state.h"

using namespace quillmere;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wallet_save_child N\n");
    return 64;
  }
  const int rounds = std::atoi(argv[1]);
  initAppBinding("/opt/quillmere", "Quillmere");
  std::lock_guard lock(walletMutex());
  if (!loadWallet()) return 2;
  std::printf("saving\n");
  std::fflush(stdout);
  for (int i = 0; i < rounds; ++i) {
    walletState().paymail = std::string(static_cast<std::size_t>(1 + i % 4000), 'p');
    if (!saveWallet()) return 3;
  }
  return 0;
}
