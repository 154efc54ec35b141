#include "paymail/capability_url.h"

namespace quillmere {

namespace {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string expandPaymailTemplate(std::string_view pattern, std::string_view alias,
                                  std::string_view domain) {
  std::string url(pattern);
  replaceAll(url, "{alias}", alias);
  replaceAll(url, "{domain.tld}", domain);
  return url;
}

bool isHttpsUrlOnHost(std::string_view url, std::string_view host) {
  constexpr std::string_view Scheme = "https://";
  if (host.empty() || !url.starts_with(Scheme)) return false;
  std::string_view authority = url.substr(Scheme.size());
  authority = authority.substr(0, authority.find('/'));
  if (authority.find('@') != std::string_view::npos) return false;
  return authority == host;
}

std::string capabilityUrl(const PaymailService& service, std::string_view alias,
                          std::string_view domain, const std::string& key) {
  if (!service.capabilities.is_object()) return {};
  const auto found = service.capabilities.find(key);
  if (found == service.capabilities.end() || !found->is_string()) return {};
  std::string url = expandPaymailTemplate(found->get_ref<const std::string&>(), alias, domain);
  if (isHttpsUrlOnHost(url, service.serviceHost) || isHttpsUrlOnHost(url, domain)) return url;
  return {};
}

}  // namespace quillmere
