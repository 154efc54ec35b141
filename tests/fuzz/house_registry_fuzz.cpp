// The house paymail registry: reading any file, claiming a label and syncing an avatar never
// crash, and a claim that succeeds is the identity's label afterwards.
#include <mutex>

#include "fuzz_support.h"
#include "vault/house_registry.h"

using namespace quillmere;

namespace {
constexpr const char* Identity = "02aa11";
std::string registryFile;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useTemporaryDataRoot();
  registryFile = houseRegistryPath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeBytes(registryFile, data, size);
  labelForIdentity(Identity);
  setOrdAddress(Identity, "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa");
  if (claimHouseLabel("fuzz", Identity, "").empty())
    QUILLMERE_FUZZ_CHECK(labelForIdentity(Identity) == "fuzz");
  syncAvatar(Identity, "avatar");
  return 0;
}
