#include "paymail/capability_url.h"

namespace quillmere {

namespace {

// One pass that copies the text with every placeholder replaced. Replacing in place would
// move the rest of the text at each one: quadratic in a template a hostile host makes large.
std::string replaceAll(std::string_view text, std::string_view placeholder,
                       std::string_view value) {
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos;
       at = text.find(placeholder, from)) {
    result.append(text, from, at - from);
    result.append(value);
    from = at + placeholder.size();
  }
  result.append(text, from);
  return result;
}

}  // namespace

std::string expandPaymailTemplate(std::string_view pattern, std::string_view alias,
                                  std::string_view domain) {
  return replaceAll(replaceAll(pattern, "{alias}", alias), "{domain.tld}", domain);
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
