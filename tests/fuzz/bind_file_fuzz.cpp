// This installed copy's bind file: its wallet id is usable as a folder name or empty.
#include "fuzz_support.h"
#include "vault/app_binding.h"
#include "vault/data_root.h"

using namespace quillmere;

namespace {
std::string bindFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useTemporaryDataRoot();
  appBinding().instance = "/opt/quillmere";
  appBinding().app_name = "Quillmere";
  bindFile = bindFilePath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeBytes(bindFile, data, size);
  const std::string id = bindFileWalletId();
  QUILLMERE_FUZZ_CHECK(id.empty() || isUsableWalletId(id));
  return 0;
}
