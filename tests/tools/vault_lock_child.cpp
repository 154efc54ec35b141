// A second process for the vault lock tests. With LOCALAPPDATA pointing at the test's vault:
//   vault_lock_child increment N   N times: take the lock, add one to the registry's
//                                  "counter" member and one entry to "wallets", release.
//   vault_lock_child mark FILE     take the lock, create FILE, release, exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "vault/vault_lock.h"
#include "vault/vault_registry.h"

using namespace quillmere;

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "increment") == 0) {
    const int rounds = std::atoi(argv[2]);
    for (int i = 0; i < rounds; ++i) {
      VaultLockGuard guard;
      Json registry = readVaultRegistry();
      const long long counter = registry.value("counter", 0LL);
      registry["counter"] = counter + 1;
      registry["wallets"].push_back({{"id", std::to_string(counter)}, {"name", "n"}});
      if (!writeVaultRegistry(registry)) return 2;
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "mark") == 0) {
    VaultLockGuard guard;
    std::ofstream(argv[2]) << "locked\n";
    return 0;
  }
  std::fprintf(stderr, "usage: vault_lock_child increment N | mark FILE\n");
  return 64;
}
