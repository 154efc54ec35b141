// Hex text: what decodes encodes back to the same digits in lower case, and any bytes make
// the round trip.
#include "core/ascii_text.h"
#include "core/hex.h"
#include "fuzz_support.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  const Bytes decoded = hexDecode(input);
  if (!decoded.empty()) {
    QUILLMERE_FUZZ_CHECK(decoded.size() * 2 == size);
    QUILLMERE_FUZZ_CHECK(hexEncode(decoded) == toLowerAscii(input));
  }
  const Bytes bytes(data, data + size);
  QUILLMERE_FUZZ_CHECK(hexDecode(hexEncode(bytes)) == bytes);
  return 0;
}
