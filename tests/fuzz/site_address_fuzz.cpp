// The typed site address: an accepted one is an https URL on a host without anything that
// could send the login elsewhere, and normalising it again keeps that host.
#include "fuzz_support.h"
#include "site/site_url.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SiteUrl url = normaliseSite(fuzz::text(data, size));
  if (!url.ok) {
    QUILLMERE_FUZZ_CHECK(url.base.empty() && url.host.empty());
    return 0;
  }
  QUILLMERE_FUZZ_CHECK(!url.host.empty());
  // No port survives in the host: only 443 is accepted, and it is dropped.
  QUILLMERE_FUZZ_CHECK(url.host.find(':') == std::string::npos);
  QUILLMERE_FUZZ_CHECK(url.base.rfind("https://" + url.host, 0) == 0);
  const std::string rest = url.base.substr(8 + url.host.size());
  QUILLMERE_FUZZ_CHECK(rest.empty() || rest.front() == '/');
  for (const char c : url.base) {
    const auto byte = static_cast<unsigned char>(c);
    QUILLMERE_FUZZ_CHECK(byte >= 0x20 && byte != 0x7f);
  }
  // The host holds host name characters only (and the UTF-8 of international names).
  for (const char c : url.host) {
    const auto byte = static_cast<unsigned char>(c);
    QUILLMERE_FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                         byte >= 0x80);
  }
  const SiteUrl again = normaliseSite(url.base);
  QUILLMERE_FUZZ_CHECK(again.ok && again.host == url.host);
  return 0;
}
