#include "site/site_url.h"

#include "core/ascii_text.h"

namespace quillmere {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Letters, digits, "-" and the dots between labels; bytes of 0x80 and above are the UTF-8 of
// an international name, which libcurl passes on as typed. Anything else ("\\", "%", "_",
// "*", quotes...) cannot name a host: libcurl would refuse it, mangle it or read it as
// something else, and the user would only hear that the site did not answer.
bool isHostName(const std::string& host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  if (host.find("..") != std::string::npos) return false;
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || byte >= 0x80;
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

SiteUrl normaliseSite(std::string site) {
  const std::string trimmed = trimSpaces(site);
  if (trimmed.empty()) return {};
  // libcurl reads the URL as a C string: a NUL would cut it short at another host, and a
  // line end or other control byte has no place in an address.
  for (const char c : trimmed) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
  }
  const std::string lowered = toLowerAscii(trimmed);
  // The password travels with every request: never over plain HTTP.
  if (startsWith(lowered, "http://")) return {};
  const std::string url = startsWith(lowered, "https://") ? trimmed : "https://" + trimmed;

  std::string rest = url.substr(8);
  rest = rest.substr(0, rest.find_first_of("?#"));
  while (!rest.empty() && rest.back() == '/') rest.pop_back();

  const std::size_t slash = rest.find('/');
  std::string host = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);

  // "@" would make what looks like the host a user name and send us elsewhere.
  if (host.empty() || host.find_first_of("@ ") != std::string::npos) return {};
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    if (host.compare(colon + 1, std::string::npos, "443") != 0) return {};
    host.erase(colon);
    // A colon left over is another port ("shop.test:8443:443"), which libcurl would use.
    if (host.find(':') != std::string::npos) return {};
  }
  host = toLowerAscii(host);
  if (!isHostName(host)) return {};

  SiteUrl result;
  result.base = "https://" + host + path;
  result.host = std::move(host);
  result.ok = true;
  return result;
}

}  // namespace quillmere
