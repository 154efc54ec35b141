#include "paymail/payment_destination.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base58.h"
#include "core/hex.h"
#include "core/json_file.h"
#include "platform/platform.h"

namespace quillmere {

namespace {

constexpr const char* NoAddress = "that paymail host did not return a payment address";
constexpr const char* TooManyOutputs = "that paymail host asked for too many outputs";
constexpr const char* WrongAmount = "that paymail host returned a different amount";
constexpr const char* NoReference = "that paymail host gave no payment reference";

constexpr std::int64_t AskedSatoshis = 1;
constexpr std::size_t MaxOutputs = 20;

// The address a P2PKH locking script pays: OP_DUP OP_HASH160 <20 bytes> OP_EQUALVERIFY
// OP_CHECKSIG. Empty for any other script.
std::string p2pkhScriptAddress(const std::string& scriptHex) {
  const Bytes script = hexDecode(scriptHex);
  if (script.size() != 25 || script[0] != 0x76 || script[1] != 0xA9 || script[2] != 0x14 ||
      script[23] != 0x88 || script[24] != 0xAC)
    return {};
  Hash160 hash;
  std::copy(script.begin() + 3, script.begin() + 23, hash.begin());
  return base58CheckEncode(0x00, hash);
}

// "satoshis" as a signed 64-bit amount: missing is 0, an unsigned number keeps its bits, a
// fraction is cut toward zero. A number too large for 64 bits stays out of range on the same
// side, so it fails the amount check rather than wrapping into a valid one.
bool readSatoshis(const Json& output, std::int64_t& amount) {
  const auto member = output.find("satoshis");
  if (member == output.end()) {
    amount = 0;
    return true;
  }
  if (member->is_number_integer()) {
    amount = member->is_number_unsigned() ? static_cast<std::int64_t>(member->get<std::uint64_t>())
                                          : member->get<std::int64_t>();
    return true;
  }
  if (member->is_number_float()) {
    const double value = std::trunc(member->get<double>());
    constexpr double Limit = 9223372036854775808.0;  // 2^63
    if (value >= Limit)
      amount = std::numeric_limits<std::int64_t>::max();
    else if (value < -Limit)
      amount = std::numeric_limits<std::int64_t>::min();
    else
      amount = static_cast<std::int64_t>(value);
    return true;
  }
  return false;
}

// A peer-to-peer payer adds the amounts up as they are, so only a whole number of satoshis
// that fits a signed 64-bit amount is one; anything else is no amount at all.
bool readWholeSatoshis(const Json& output, std::int64_t& amount) {
  const auto member = output.find("satoshis");
  if (member == output.end() || !member->is_number_integer()) return false;
  if (member->is_number_unsigned()) {
    const std::uint64_t value = member->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    amount = static_cast<std::int64_t>(value);
  } else {
    amount = member->get<std::int64_t>();
  }
  return true;
}

enum class Amounts { Lenient, Whole };

bool readOutputs(const Json& list, std::int64_t asked, Amounts amounts,
                 std::vector<PaymentOutput>& outputs, std::string& error) {
  if (list.empty()) {
    error = NoAddress;
    return false;
  }
  // Checked before any element is read, so a long list costs nothing.
  if (list.size() > MaxOutputs) {
    error = TooManyOutputs;
    return false;
  }
  std::int64_t total = 0;
  for (const Json& element : list) {
    std::int64_t amount = 0;
    if (!element.is_object() || (amounts == Amounts::Lenient && !readSatoshis(element, amount))) {
      error = NoAddress;
      return false;
    }
    if (amounts == Amounts::Whole && !readWholeSatoshis(element, amount)) {
      error = WrongAmount;
      return false;
    }
    // Compared before adding, so no sum of hostile amounts can overflow.
    if (amount < 1 || amount > asked - total) {
      error = WrongAmount;
      return false;
    }
    total += amount;
    std::string script;
    const auto member = element.find("script");
    if (member != element.end()) {
      if (!member->is_string()) {
        error = NoAddress;
        return false;
      }
      script = member->get<std::string>();
    }
    std::string address = p2pkhScriptAddress(script);
    if (address.empty()) {
      error = NoAddress;
      return false;
    }
    outputs.push_back({std::move(address), amount});
  }
  if (total != asked) {
    error = WrongAmount;
    return false;
  }
  return true;
}

}  // namespace

std::string buildPaymentDestinationRequest() {
  const Json body = {{"senderName", "payname"},
                     {"senderHandle", "payname"},
                     {"dt", platform::unixTimeMillis()},
                     {"amount", AskedSatoshis},
                     {"purpose", "payment"}};
  return jsonText(body, -1);
}

bool parsePaymentDestinationReply(const std::string& reply, std::vector<PaymentOutput>& outputs,
                                  std::string& error) {
  outputs.clear();
  error.clear();
  const Json document = parseJson(reply);
  bool accepted = false;
  if (!document.is_object()) {
    error = NoAddress;
  } else if (const auto list = document.find("outputs");
             list != document.end() && list->is_array()) {
    accepted = readOutputs(*list, AskedSatoshis, Amounts::Lenient, outputs, error);
  } else if (const auto script = document.find("output");
             script != document.end() && script->is_string()) {
    std::string address = p2pkhScriptAddress(script->get<std::string>());
    // Payers' wallets pay the script; one that reads the address beside it must not be sent
    // anywhere else.
    const auto named = document.find("address");
    accepted = !address.empty() && (named == document.end() || *named == address);
    if (accepted) outputs.push_back({std::move(address), AskedSatoshis});
  }
  // A bare address is no destination: payers' wallets only pay a script, so a name that
  // answers with an address alone cannot be paid.
  if (!accepted) {
    outputs.clear();
    if (error.empty()) error = NoAddress;
  }
  return accepted;
}

std::string buildP2pDestinationRequest(std::int64_t satoshis) {
  return jsonText(Json{{"satoshis", satoshis}}, -1);
}

bool parseP2pDestinationReply(const std::string& reply, std::int64_t asked,
                              std::vector<PaymentOutput>& outputs, std::string& error) {
  outputs.clear();
  error.clear();
  const Json document = parseJson(reply);
  if (!document.is_object()) {
    error = NoAddress;
    return false;
  }
  const auto list = document.find("outputs");
  if (list == document.end() || !list->is_array()) {
    error = NoAddress;
    return false;
  }
  if (!readOutputs(*list, asked, Amounts::Whole, outputs, error)) {
    outputs.clear();
    return false;
  }
  const auto reference = document.find("reference");
  if (reference == document.end() || !reference->is_string() ||
      reference->get_ref<const std::string&>().empty()) {
    outputs.clear();
    error = NoReference;
    return false;
  }
  return true;
}

}  // namespace quillmere
