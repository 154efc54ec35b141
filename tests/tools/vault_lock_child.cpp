// A second process for the vault lock tests. With LOCALAPPDATA pointing at the test's vault:
//   vault_lock_child increment N   N times: take the lock, add one to the registry's
//                                  "counter" member and one entry to "wallets", release.
//   vault_lock_child mark FILE     take the lock, create FILE, release, exit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"

using namespace quillmere;

int main(int argc, char** argv) {
  // UTF-8 whatever the code page, as FILE may lie below a folder of any name.
  const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
  if (args.size() == 3 && args[1] == "increment") {
    const int rounds = std::atoi(args[2].c_str());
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
  if (args.size() == 3 && args[1] == "mark") {
    VaultLockGuard guard;
    return platform::writeFileAtomic(args[2], "locked\n", {}) ? 0 : 2;
  }
  std::fprintf(stderr, "usage: vault_lock_child increment N | mark FILE\n");
  return 64;
}
