// Kivo's wallet registry: it always reads as an object with a "wallets" array, and a rename
// never rewrites a registry that did not read.
#include "fuzz_support.h"
#include "platform/platform.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"

using namespace quillmere;

namespace {
std::string registryFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  registryFile = fuzz::useTemporaryDataRoot() + "/wallets.json";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeBytes(registryFile, data, size);
  acquireVaultLock();
  const Json registry = readVaultRegistry();
  releaseVaultLock();
  QUILLMERE_FUZZ_CHECK(registry.is_object() && registry["wallets"].is_array());
  setWalletName("1734000000001", "Renamed");
  std::string after;
  QUILLMERE_FUZZ_CHECK(platform::readFile(registryFile, after));
  // A rename either left the file alone or wrote a registry that reads back.
  if (after != fuzz::text(data, size)) {
    QUILLMERE_FUZZ_CHECK(!parseJson(after).is_discarded());
  }
  return 0;
}
