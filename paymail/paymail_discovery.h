// Finding a paymail domain's service: the host that serves its well-known document, and the
// capabilities that document lists.
#pragma once

#include <string>

#include "core/json_file.h"

namespace quillmere {

struct PaymailService {
  // Lower case, no port: the SRV target or the paymail domain itself.
  std::string serviceHost;
  // The document's "capabilities" object as received; never empty.
  Json capabilities;
};

// Reads "https://<host>/.well-known/bsvalias" from the SRV host, or from the domain when
// there is no usable SRV record; when the SRV host does not answer, once more from the
// domain. False when the last fetch did not succeed, or its body is not a JSON object with a
// non-empty "capabilities" object. service is changed only on success.
bool discoverPaymailService(const std::string& domain, PaymailService& service);

// The service that a well-known document fetched from host describes: false unless the body
// is a JSON object with a non-empty "capabilities" object. service is changed only on success.
bool readWellKnownDocument(const std::string& body, const std::string& host,
                           PaymailService& service);

}  // namespace quillmere
