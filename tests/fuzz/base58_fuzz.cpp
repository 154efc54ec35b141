// P2PKH addresses: an address that decodes is the one its hash encodes to.
#include "core/base58.h"
#include "fuzz_support.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  Hash160 hash{};
  if (decodeP2pkhAddress(input, hash)) QUILLMERE_FUZZ_CHECK(base58CheckEncode(0, hash) == input);
  if (size >= hash.size()) {
    std::copy(data, data + hash.size(), hash.begin());
    const std::string address = base58CheckEncode(0, hash);
    Hash160 back{};
    QUILLMERE_FUZZ_CHECK(decodeP2pkhAddress(address, back) && back == hash);
  }
  return 0;
}
