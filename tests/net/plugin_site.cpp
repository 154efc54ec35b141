/*
 * Builds reply tables that let a scripted server stand in for a site running the plugin.
 * paymailRoutes() makes the discovery side, and its capabilities document points back at the same
 * host, so a client that follows it stays on this server. pluginSiteRoutes() puts the status and
 * name routes in front of those.
 */
#include "plugin_site.h"

#include <gtest/gtest.h>

#include "core/base58.h"
#include "core/hex.h"

namespace quillmere::test {

namespace {
constexpr const char* StatusRoute = "/wp-json/quillmere/v1/status";
constexpr const char* NameRoute = "/wp-json/quillmere/v1/name";
}  // namespace

std::string scriptPaying(const std::string& address) {
  Hash160 hash{};
  // A bad address is reported as a test failure but does not stop here: the script is then built
  // from whatever hash holds.
  EXPECT_TRUE(decodeP2pkhAddress(address, hash));
  // Standard P2PKH: 0x14 pushes the 20 hash bytes, so the script is 25 bytes, or 50 hex digits.
  return "76a914" + hexEncode(hash) + "88ac";
}

ScriptedReply statusCurrent() {
  return {.status = 200, .body = R"({"ok":true,"login":"names"})"};
}

ScriptedReply nameTaken(const Json& aliases, const std::string& host) {
  return jsonReply(200, {{"ok", true}, {"host", host}, {"aliases", aliases}});
}

std::vector<ScriptedRoute> paymailRoutes(const std::string& domain, const std::string& key,
                                         const std::string& address) {
  const std::string base = "https://" + domain + "/wp-json/quillmere/v1";
  return {
      {.path = "/.well-known/bsvalias",
       .replies = {jsonReply(
           200, {{"bsvalias", "1.0"},
                 {"capabilities",
                  {{"pki", base + "/id/{alias}@{domain.tld}"},
                   {"paymentDestination", base + "/address/{alias}@{domain.tld}"}}}})}},
      {.path = "/wp-json/quillmere/v1/id/",
       .prefix = true,
       .replies = {jsonReply(200, {{"bsvalias", "1.0"}, {"pubkey", key}})}},
      {.method = "POST",
       .path = "/wp-json/quillmere/v1/address/",
       .prefix = true,
       .replies = {jsonReply(200, {{"output", scriptPaying(address)}})}},
  };
}

std::vector<ScriptedRoute> pluginSiteRoutes(const ScriptedReply& nameReply, const std::string& key,
                                            const std::string& address, const std::string& domain) {
  std::vector<ScriptedRoute> routes = {
      {.path = StatusRoute, .replies = {statusCurrent()}},
      {.method = "POST", .path = NameRoute, .replies = {nameReply}},
      {.method = "DELETE",
       .path = NameRoute,
       .replies = {jsonReply(200, {{"aliases", Json::array()}})}},
  };
  // No paymail path overlaps the three routes above, so appending cannot change which route
  // answers.
  for (ScriptedRoute& route : paymailRoutes(domain, key, address)) routes.push_back(route);
  return routes;
}

}  // namespace quillmere::test
