// The site of a current plugin as the network tests script it: its status and name routes,
// and the paymail side it serves for one wallet from the site's own host.
#pragma once

#include <string>
#include <vector>

#include "scripted_server.h"
#include "test_wallets.h"

namespace quillmere::test {

// The P2PKH output script that pays address, in hex.
std::string scriptPaying(const std::string& address);

// The status route's answer of a current plugin that checks logins against its names table.
ScriptedReply statusCurrent();

// The name route's answer to a publish: the site holds these aliases now.
ScriptedReply nameTaken(const Json& aliases, const std::string& host = "shop.test");

// The plugin's paymail side for alias@domain: the capabilities document, and the identity key
// and payment destination of one wallet.
std::vector<ScriptedRoute> paymailRoutes(const std::string& domain, const std::string& key,
                                         const std::string& address);

// The whole site: the status, a publish answered with nameReply, a remove that leaves no
// aliases, and the paymail side of the wallet with this key and address.
std::vector<ScriptedRoute> pluginSiteRoutes(const ScriptedReply& nameReply,
                                            const std::string& key = IdentityA,
                                            const std::string& address = PaymentAddressA0,
                                            const std::string& domain = "shop.test");

}  // namespace quillmere::test
