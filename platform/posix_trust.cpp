/*
 * Reports that the system does not decide server trust: no root certificates, and every chain
 * refused unread.
 */
#include "platform/platform.h"

namespace quillmere::platform {

std::vector<std::string> systemRootCertificates() { return {}; }

bool systemDecidesServerTrust() {
  return false;
}

ServerTrust checkServerChain(const std::vector<std::string>&, const std::string&) {
  return ServerTrust::Refused;
}

}  // namespace quillmere::platform
