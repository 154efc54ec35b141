// Asking a paymail service where one satoshi for a name should go, and reading its answer.
// Nothing is ever paid: the request only asks for a destination.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere {

struct PaymentOutput {
  std::string address;  // Base58Check P2PKH, version 0x00
  std::int64_t satoshis = 0;

  bool operator==(const PaymentOutput&) const = default;
};

// {"amount":1,"dt":<ms since 1970 now>,"purpose":"payment","senderHandle":"payname",
// "senderName":"payname"}, compact, members in key order.
std::string buildPaymentDestinationRequest();

// Accepts the reply shapes "outputs" (at most 20 P2PKH outputs adding up to exactly one
// satoshi) and "output" (one P2PKH script, with an "address" beside it only when that is the
// script's address), tried in that order; the first member present with the right type
// decides. A reply with an "address" but no script is refused. Both outputs are cleared
// first. On failure outputs stays empty and error is one of "that paymail host did not return
// a payment address", "that paymail host asked for too many outputs" or "that paymail host
// returned a different amount".
bool parsePaymentDestinationReply(const std::string& reply, std::vector<PaymentOutput>& outputs,
                                  std::string& error);

}  // namespace quillmere
