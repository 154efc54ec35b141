// A DNS server's reply to the SRV query: any bytes parse or fail cleanly, and the host chosen
// from the records is a usable paymail host or none.
#include "fuzz_support.h"
#include "paymail/paymail_host.h"
#include "paymail/paymail_name.h"
#include "platform/posix_dns.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65535) return 0;
  std::vector<platform::SrvAnswer> answers;
  const bool found = platform::parseSrvAnswers(data, static_cast<int>(size), answers);
  QUILLMERE_FUZZ_CHECK(found == !answers.empty());
  const std::string host = choosePaymailHost(answers);
  QUILLMERE_FUZZ_CHECK(host.empty() || isPaymailDomain(host));
  return 0;
}
