// A paymail host's payment destination reply: accepted only as P2PKH outputs of one satoshi
// in all, at most twenty of them.
#include "fuzz_support.h"
#include "paymail/payment_destination.h"
#include "wallet/base58.h"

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
  return 0;
}
