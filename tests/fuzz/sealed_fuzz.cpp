// Telling a locked wallet file from a plain one, from the file's bytes.
#include "core/json_file.h"
#include "fuzz_support.h"
#include "wallet/sealed.h"

using namespace quillmere;

namespace {
std::string walletFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  walletFile = fuzz::useTemporaryDataRoot() + "/wallets/1734000000001/wallet.json";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeBytes(walletFile, data, size);
  const bool sealed = walletIsSealed(walletFile);
  // Without a companion file, the file alone decides, read as one whole document.
  QUILLMERE_FUZZ_CHECK(sealed == isSealedDocument(parseJson(fuzz::text(data, size))));
  return 0;
}
