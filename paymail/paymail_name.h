// What counts as a paymail name: an alias, "@", and a domain, in lower-case ASCII.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// 1 to 64 bytes of ASCII letters, digits, "+", "-", "." and "_".
bool isPaymailAlias(std::string_view alias);

// 3 to 253 bytes of ASCII letters, digits, "-" and ".", with at least one ".", none first or
// last, and no "..". Label lengths and hyphen placement are left to DNS.
bool isPaymailDomain(std::string_view domain);

struct PaymailName {
  std::string alias;
  std::string domain;
};

// Lower-cases the text, trims spaces and tabs at both ends and splits it at its only "@".
// False, leaving name unchanged, unless both halves pass their rules.
bool parsePaymail(std::string_view text, PaymailName& name);

}  // namespace quillmere
