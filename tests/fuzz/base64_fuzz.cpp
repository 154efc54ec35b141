// Base64: any bytes make the round trip, and decoding any text never reads past it.
#include "core/base64.h"
#include "fuzz_support.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  const std::string decoded = base64Decode(input);
  QUILLMERE_FUZZ_CHECK(decoded.size() <= size * 3 / 4);
  const std::string encoded = base64Encode(input);
  QUILLMERE_FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
  QUILLMERE_FUZZ_CHECK(base64Decode(encoded) == input);
  return 0;
}
