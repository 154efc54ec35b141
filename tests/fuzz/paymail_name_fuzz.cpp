// Paymail names and house labels: a parsed name passes both halves' rules in lower case and
// parses back to itself; a house label holds only its own alphabet.
#include "core/ascii_text.h"
#include "fuzz_support.h"
#include "paymail/paymail_name.h"
#include "vault/house_registry.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  PaymailName name;
  if (parsePaymail(input, name)) {
    QUILLMERE_FUZZ_CHECK(isPaymailAlias(name.alias) && isPaymailDomain(name.domain));
    QUILLMERE_FUZZ_CHECK(toLowerAscii(name.alias) == name.alias);
    QUILLMERE_FUZZ_CHECK(toLowerAscii(name.domain) == name.domain);
    PaymailName again;
    QUILLMERE_FUZZ_CHECK(parsePaymail(name.alias + "@" + name.domain, again));
    QUILLMERE_FUZZ_CHECK(again.alias == name.alias && again.domain == name.domain);
  }
  for (const char c : normaliseHouseLabel(input)) {
    QUILLMERE_FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                         c == '_');
  }
  return 0;
}
