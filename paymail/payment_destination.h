// Asking a paymail service where one satoshi for a name should go, or where a payer's wallet
// would send a small amount peer to peer, and reading its answer. Nothing is ever paid: the
// requests only ask for a destination.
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

// {"satoshis":<satoshis>}, the body a peer-to-peer payer posts.
std::string buildP2pDestinationRequest(std::int64_t satoshis);

// A peer-to-peer destination reply as payers' wallets read it: "outputs" a list of 1 to 20
// objects, each a P2PKH "script" and an integer "satoshis" of at least one, adding up to
// exactly asked, and "reference" a non-empty string (without it a payer cannot deliver).
// outputs is cleared first and stays empty on failure, when error is one of "that paymail
// host did not return a payment address", "that paymail host asked for too many outputs",
// "that paymail host returned a different amount" or "that paymail host gave no payment
// reference".
bool parseP2pDestinationReply(const std::string& reply, std::int64_t asked,
                              std::vector<PaymentOutput>& outputs, std::string& error);

}  // namespace quillmere
