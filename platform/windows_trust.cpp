// The system's root certificates on Windows, for the TLS library to trust.
#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillmere::platform {

std::vector<std::string> systemRootCertificates() {
  std::vector<std::string> certificates;
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return certificates;
  for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr); certificate;
       certificate = CertEnumCertificatesInStore(store, certificate)) {
    if (certificate->pbCertEncoded && certificate->cbCertEncoded > 0)
      certificates.emplace_back(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                                certificate->cbCertEncoded);
  }
  // The enumeration frees each context as it moves on, the last one included.
  CertCloseStore(store, 0);
  return certificates;
}

}  // namespace quillmere::platform
