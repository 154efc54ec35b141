#include "paymail/paymail_host.h"

#include <cstdint>

#include "core/ascii_text.h"
#include "paymail/paymail_name.h"

namespace quillmere {

std::string choosePaymailHost(const std::vector<platform::SrvAnswer>& answers) {
  std::string chosen;
  std::uint16_t best = 65535;
  for (const platform::SrvAnswer& answer : answers) {
    if (answer.target.empty() || answer.port != 443 || answer.priority > best) continue;
    std::string target = answer.target;
    while (!target.empty() && target.back() == '.') target.pop_back();
    target = toLowerAscii(target);
    // A target that is no host name must not lower the bar for the records after it.
    if (!isPaymailDomain(target)) continue;
    chosen = std::move(target);
    best = answer.priority;
  }
  return chosen;
}

std::string lookupPaymailHost(const std::string& domain) {
  std::vector<platform::SrvAnswer> answers;
  if (!platform::querySrv("_bsvalias._tcp." + domain, answers)) return {};
  return choosePaymailHost(answers);
}

}  // namespace quillmere
