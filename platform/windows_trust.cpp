// Trust on Windows: the system's root store, and the system's chain engine deciding whether a
// TLS server's chain is good, so that what Windows and its browsers trust is what we trust.
#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_text.h"

namespace quillmere::platform {

namespace {

struct StoreClose {
  void operator()(void* store) const { CertCloseStore(static_cast<HCERTSTORE>(store), 0); }
};
using Store = std::unique_ptr<void, StoreClose>;

struct CertificateFree {
  void operator()(const CERT_CONTEXT* certificate) const {
    CertFreeCertificateContext(certificate);
  }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

struct ChainFree {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

bool addEncoded(HCERTSTORE store, const std::string& der, PCCERT_CONTEXT* added) {
  if (der.empty() || der.size() > 0xffffffffu) return false;
  return CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                          reinterpret_cast<const BYTE*>(der.data()),
                                          static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS,
                                          added) != 0;
}

ServerTrust verdictOfPolicyError(DWORD error) {
  switch (static_cast<HRESULT>(error)) {
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_CHAINING:
      return ServerTrust::UnknownIssuer;
    case CERT_E_CN_NO_MATCH:
      return ServerTrust::NameMismatch;
    case CERT_E_EXPIRED:
      return ServerTrust::Expired;
    case TRUST_E_EXPLICIT_DISTRUST:
    case CERT_E_REVOKED:
    case CRYPT_E_REVOKED:
      return ServerTrust::Distrusted;
    case CERT_E_WRONG_USAGE:
    case CERT_E_PURPOSE:
      return ServerTrust::WrongUsage;
    default:
      return ServerTrust::Refused;
  }
}

// The chain's own error bits. The SSL policy reads them too, but it is the policy's choice
// which it reports (Wine's passes a chain that ends at no trusted root, flagged only as a
// partial chain); a chain with any fault is refused whatever the policy says.
ServerTrust verdictOfChainStatus(DWORD status) {
  if (status & (CERT_TRUST_IS_EXPLICIT_DISTRUST | CERT_TRUST_IS_REVOKED))
    return ServerTrust::Distrusted;
  if (status & CERT_TRUST_IS_NOT_TIME_VALID) return ServerTrust::Expired;
  if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return ServerTrust::WrongUsage;
  if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
    return ServerTrust::UnknownIssuer;
  return ServerTrust::Refused;
}

// Bits that say nothing against the chain: an old nesting rule that Windows itself ignores,
// and revocation states, which are not asked for.
constexpr DWORD HarmlessStatus = CERT_TRUST_IS_NOT_TIME_NESTED |
                                 CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                 CERT_TRUST_IS_OFFLINE_REVOCATION;

// Whether any certificate of the built chain is in the system's Disallowed store. Windows's
// chain engine flags such a chain itself (CERT_TRUST_IS_EXPLICIT_DISTRUST), but not every
// implementation of the interface does (Wine's does not), and a certificate that the user or
// an update has refused must stay refused wherever the program runs.
bool holdsDisallowed(const CERT_CHAIN_CONTEXT& chain) {
  Store disallowed(CertOpenStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG,
      L"Disallowed"));
  if (!disallowed) return false;
  for (DWORD i = 0; i < chain.cChain; ++i) {
    const CERT_SIMPLE_CHAIN* simple = chain.rgpChain[i];
    for (DWORD j = 0; simple && j < simple->cElement; ++j) {
      const CERT_CONTEXT* certificate = simple->rgpElement[j]->pCertContext;
      if (const CERT_CONTEXT* found = CertFindCertificateInStore(
              disallowed.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate, nullptr)) {
        CertFreeCertificateContext(found);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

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

bool systemDecidesServerTrust() {
  return true;
}

ServerTrust checkServerChain(const std::vector<std::string>& chain, const std::string& host) {
  if (chain.empty() || host.empty()) return ServerTrust::Refused;
  std::wstring serverName = windows::widen(host);
  if (serverName.empty()) return ServerTrust::Refused;

  // What the server sent is only material for building the chain: trust comes from the
  // system's stores alone (and from its root update, which may fetch a root it lacks).
  Store sent(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!sent) return ServerTrust::Refused;
  PCCERT_CONTEXT leafContext = nullptr;
  if (!addEncoded(sent.get(), chain[0], &leafContext)) return ServerTrust::Refused;
  const Certificate leaf(leafContext);
  for (std::size_t i = 1; i < chain.size(); ++i)
    if (!addEncoded(sent.get(), chain[i], nullptr)) return ServerTrust::Refused;

  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chainContext = nullptr;
  if (!CertGetCertificateChain(nullptr, leaf.get(), nullptr, sent.get(), &para, 0, nullptr,
                               &chainContext) ||
      !chainContext)
    return ServerTrust::Refused;
  const Chain built(chainContext);

  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = 0;
  ssl.pwszServerName = serverName.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, built.get(), &policy, &status))
    return ServerTrust::Refused;
  if (status.dwError != 0) return verdictOfPolicyError(status.dwError);
  const DWORD faults = built->TrustStatus.dwErrorStatus & ~HarmlessStatus;
  if (faults != 0) return verdictOfChainStatus(faults);
  return holdsDisallowed(*built) ? ServerTrust::Distrusted : ServerTrust::Trusted;
}

}  // namespace quillmere::platform
