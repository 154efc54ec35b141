#include "paymail/published_name.h"

#include <cstdint>
#include <vector>

#include "core/ascii_text.h"
#include "core/json_file.h"
#include "https/paymail_http.h"
#include "paymail/capability_url.h"
#include "paymail/paymail_discovery.h"
#include "paymail/paymail_name.h"
#include "paymail/payment_destination.h"
#include "paymail/payname_record.h"
#include "quillmere/build_config.h"

namespace quillmere {

namespace {

constexpr int DestinationTimeoutSeconds = 12;

// The peer-to-peer payment destination: what today's payers' wallets ask instead of the basic
// destination.
constexpr const char* P2pDestinationKey = "2a40af698840";
// Enough to let a site split it over several outputs; only asked for, never paid.
constexpr std::int64_t P2pCheckSatoshis = 1000;

constexpr const char* NoDestination = "The site did not publish a payment address.";
constexpr const char* OtherAddress = "That site is paying a different address.";

bool fail(std::string& message, const char* text) {
  message = text;
  return false;
}

// A payer takes a capability that is there and not false as offered (false and null are how a
// document says it has none).
bool offers(const PaymailService& service, const char* key) {
  const auto found = service.capabilities.find(key);
  return found != service.capabilities.end() && !found->is_null() && *found != false;
}

// Where the site offers peer-to-peer destinations, payers go there and not to the basic
// destination, so those must pay this wallet too, with the same messages as the basic check.
bool checkP2pDestination(const PaymailService& service, const PaymailName& paymail,
                         const std::string& walletAddress, std::string& message) {
  if (!offers(service, P2pDestinationKey)) return true;
  const std::string url = capabilityUrl(service, paymail.alias, paymail.domain, P2pDestinationKey);
  std::string body;
  std::string error;
  if (url.empty() || !httpPostJson(url, buildP2pDestinationRequest(P2pCheckSatoshis), body, error,
                                   DestinationTimeoutSeconds, 1))
    return fail(message, NoDestination);
  std::vector<PaymentOutput> outputs;
  if (!parseP2pDestinationReply(body, P2pCheckSatoshis, outputs, error))
    return fail(message, OtherAddress);
  for (const PaymentOutput& output : outputs) {
    if (output.address != walletAddress) return fail(message, OtherAddress);
  }
  return true;
}

}  // namespace

std::string servedPubkey(const std::string& body) {
  const Json document = parseJson(body);
  if (!document.is_object()) return {};
  const auto member = document.find("pubkey");
  if (member == document.end() || !member->is_string()) return {};
  return toLowerAscii(member->get_ref<const std::string&>());
}

bool verifyPublishedName(const std::string& name, const WalletView& wallet, std::string& message) {
  message.clear();
  if (!wallet.connected) return fail(message, "Connect a Kivo wallet first.");

  PaymailName paymail;
  if (!parsePaymail(name, paymail)) return fail(message, "That name is not a paymail.");
  // Decided before the wallet is asked for anything: house names are Kivo's business.
  if (paymail.domain == HouseDomain) return fail(message, "The house paymail stays on Kivo.");

  const std::string walletKey = toLowerAscii(wallet.identity_pubkey);
  const std::string& walletAddress = wallet.payment_address;
  if (walletKey.size() != 66 || walletAddress.size() < 26)
    return fail(message, "This Kivo has no payment address yet.");

  PaymailService service;
  if (!discoverPaymailService(paymail.domain, service))
    return fail(message, "The site did not answer the paymail address.");

  const std::string keyUrl = capabilityUrl(service, paymail.alias, paymail.domain, "pki");
  std::string body;
  std::string error;
  if (keyUrl.empty() || !httpGet(keyUrl, body, error))
    return fail(message, "The site did not publish the key.");
  if (servedPubkey(body) != walletKey)
    return fail(message, "That site is not publishing this Kivo.");

  const std::string destinationUrl =
      capabilityUrl(service, paymail.alias, paymail.domain, "paymentDestination");
  if (destinationUrl.empty() || !httpPostJson(destinationUrl, buildPaymentDestinationRequest(),
                                              body, error, DestinationTimeoutSeconds, 1))
    return fail(message, NoDestination);

  std::vector<PaymentOutput> outputs;
  if (!parsePaymentDestinationReply(body, outputs, error) || outputs.size() != 1 ||
      outputs.front().address != walletAddress)
    return fail(message, OtherAddress);

  if (!checkP2pDestination(service, paymail, walletAddress, message)) return false;

  if (!keepPayname(paymail.alias, paymail.domain, walletKey, walletAddress))
    return fail(message, "Could not keep the name on this PC.");
  return true;
}

}  // namespace quillmere
