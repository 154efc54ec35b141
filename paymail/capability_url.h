// Turning a service's capability templates into URLs, and refusing those that point
// anywhere but the paymail host.
#pragma once

#include <string>
#include <string_view>

#include "paymail/paymail_discovery.h"

namespace quillmere {

// Every "{alias}", then every "{domain.tld}", replaced as is; other placeholders stay. The
// name rules admit no byte that would need percent-encoding.
std::string expandPaymailTemplate(std::string_view pattern, std::string_view alias,
                                  std::string_view domain);

// The URL begins with "https://" exactly and its authority (up to the first "/") is the host
// byte for byte: no user part, no port, no other letter case, no trailing dot.
bool isHttpsUrlOnHost(std::string_view url, std::string_view host);

// The expanded template of the capability key, when it is a string and the URL lies on the
// service host or on the paymail domain; else empty.
std::string capabilityUrl(const PaymailService& service, std::string_view alias,
                          std::string_view domain, const std::string& key);

}  // namespace quillmere
