/*
 * Decides which texts count as names, looking at single bytes and dot positions only. parsePaymail
 * lower-cases first and then applies both rules to the halves; the rules alone also accept upper
 * case, so only a parsed name is sure to be lower case.
 */
#include "paymail/paymail_name.h"

#include "core/ascii_text.h"

namespace quillmere {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool isPaymailAlias(std::string_view alias) {
  if (alias.empty() || alias.size() > 64) return false;
  // "." and ".." would be read as path steps once the alias is in a URL, so such a name could
  // never be looked up.
  if (alias.find_first_not_of('.') == std::string_view::npos) return false;
  for (char c : alias) {
    if (!isAsciiAlnum(c) && c != '+' && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

bool isPaymailDomain(std::string_view domain) {
  if (domain.size() < 3 || domain.size() > 253) return false;
  if (domain.front() == '.' || domain.back() == '.') return false;
  if (domain.find('.') == std::string_view::npos) return false;
  if (domain.find("..") != std::string_view::npos) return false;
  for (char c : domain) {
    if (!isAsciiAlnum(c) && c != '-' && c != '.') return false;
  }
  return true;
}

bool parsePaymail(std::string_view text, PaymailName& name) {
  const std::string lower = toLowerAscii(text);
  // A view into lower, as are alias and domain below, so name must receive copies before lower
  // goes out of scope.
  std::string_view trimmed = lower;
  while (!trimmed.empty() && isBlank(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && isBlank(trimmed.back())) trimmed.remove_suffix(1);

  const std::size_t at = trimmed.find('@');
  if (at == std::string_view::npos || trimmed.find('@', at + 1) != std::string_view::npos)
    return false;
  // "@x.io" gives an empty alias and "a@" an empty domain; both rules refuse empty text, so
  // neither needs its own check.
  const std::string_view alias = trimmed.substr(0, at);
  const std::string_view domain = trimmed.substr(at + 1);
  if (!isPaymailAlias(alias) || !isPaymailDomain(domain)) return false;
  name.alias = std::string(alias);
  name.domain = std::string(domain);
  return true;
}

}  // namespace quillmere
