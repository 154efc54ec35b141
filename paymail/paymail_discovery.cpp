/*
 * Picks a host for the domain, fetches its well-known document and parses the capabilities out of
 * it. Whichever host answered becomes serviceHost. After a fallback that is the domain, and the
 * SRV target no longer counts as the service's own host.
 */
#include "paymail/paymail_discovery.h"

#include "https/paymail_http.h"
#include "paymail/paymail_host.h"
#include "paymail/paymail_name.h"

namespace quillmere {

namespace {

bool fetchWellKnown(const std::string& host, std::string& body) {
  std::string error;
  return httpGet("https://" + host + "/.well-known/bsvalias", body, error);
}

}  // namespace

bool discoverPaymailService(const std::string& domain, PaymailService& service) {
  std::string host = lookupPaymailHost(domain);
  // An empty lookup result fails this test too, which is how a domain without a usable record ends
  // up being asked itself.
  if (!isPaymailDomain(host)) host = domain;

  std::string body;
  bool fetched = fetchWellKnown(host, body);
  if (!fetched && host != domain) {
    host = domain;
    fetched = fetchWellKnown(host, body);
  }
  // An error page is no document, even when it happens to be JSON.
  if (!fetched) return false;

  return readWellKnownDocument(body, host, service);
}

bool readWellKnownDocument(const std::string& body, const std::string& host,
                           PaymailService& service) {
  const Json document = parseJson(body);
  if (!document.is_object()) return false;
  const auto capabilities = document.find("capabilities");
  if (capabilities == document.end() || !capabilities->is_object() || capabilities->empty())
    return false;
  service.serviceHost = host;
  service.capabilities = *capabilities;
  return true;
}

}  // namespace quillmere
