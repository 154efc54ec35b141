// A paymail host's payment destination replies: the basic one accepted only as P2PKH outputs
// of one satoshi in all, the peer-to-peer one only as P2PKH outputs of exactly the amount asked
// with a reference; at most twenty outputs either way.
#include "core/base58.h"
#include "fuzz_support.h"
#include "paymail/payment_destination.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<PaymentOutput> outputs;
  std::string error;
  const bool accepted = parsePaymentDestinationReply(fuzz::text(data, size), outputs, error);
  QUILLMERE_FUZZ_CHECK(accepted == !outputs.empty());
  QUILLMERE_FUZZ_CHECK(accepted == error.empty());
  QUILLMERE_FUZZ_CHECK(outputs.size() <= 20);
  std::int64_t total = 0;
  for (const PaymentOutput& output : outputs) {
    Hash160 hash;
    QUILLMERE_FUZZ_CHECK(decodeP2pkhAddress(output.address, hash));
    QUILLMERE_FUZZ_CHECK(output.satoshis > 0);
    total += output.satoshis;
  }
  QUILLMERE_FUZZ_CHECK(!accepted || total == 1);

  constexpr std::int64_t Asked = 1000;
  const bool p2p = parseP2pDestinationReply(fuzz::text(data, size), Asked, outputs, error);
  QUILLMERE_FUZZ_CHECK(p2p == !outputs.empty());
  QUILLMERE_FUZZ_CHECK(p2p == error.empty());
  QUILLMERE_FUZZ_CHECK(outputs.size() <= 20);
  total = 0;
  for (const PaymentOutput& output : outputs) {
    Hash160 hash;
    QUILLMERE_FUZZ_CHECK(decodeP2pkhAddress(output.address, hash));
    QUILLMERE_FUZZ_CHECK(output.satoshis > 0 && output.satoshis <= Asked - total);
    total += output.satoshis;
  }
  QUILLMERE_FUZZ_CHECK(!p2p || total == Asked);
  return 0;
}
