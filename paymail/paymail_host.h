// Which host serves a paymail domain's documents: the domain's "_bsvalias._tcp." SRV record.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillmere {

// The target of the best usable record, lower-cased and without trailing dots, or empty.
// Usable: port 443 (every URL is built for the default port) and a target that passes
// isPaymailDomain. Lower priority numbers win; among equal priorities the later record wins.
// Weights are not consulted.
std::string choosePaymailHost(const std::vector<platform::SrvAnswer>& answers);

// choosePaymailHost over the domain's SRV answers. Empty when there are none, when the lookup
// cannot be made, or when no record is usable; a DNS failure is never an error here.
std::string lookupPaymailHost(const std::string& domain);

}  // namespace quillmere
