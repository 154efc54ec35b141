// A paymail host's well-known document and key document: whatever they hold, the URLs taken
// from them stay on the host, and nothing crashes on the way.
#include "fuzz_support.h"
#include "paymail/capability_url.h"
#include "paymail/paymail_discovery.h"
#include "paymail/published_name.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body = fuzz::text(data, size);
  PaymailService service;
  if (readWellKnownDocument(body, "pay.test", service)) {
    QUILLMERE_FUZZ_CHECK(service.capabilities.is_object() && !service.capabilities.empty());
    for (const auto& [key, value] : service.capabilities.items()) {
      const std::string url = capabilityUrl(service, "bob", "shop.test", key);
      QUILLMERE_FUZZ_CHECK(url.empty() || isHttpsUrlOnHost(url, "pay.test") ||
                           isHttpsUrlOnHost(url, "shop.test"));
    }
  }
  const std::string pubkey = servedPubkey(body);
  for (const char c : pubkey) QUILLMERE_FUZZ_CHECK(c < 'A' || c > 'Z');
  return 0;
}
