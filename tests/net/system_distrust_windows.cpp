/*
 * Decodes a PEM certificate to DER, adds it to the current user's Disallowed store on construction
 * and deletes it again on destruction. The DER bytes kept in between are what the destructor
 * searches by, and active_ tells it whether there is anything to remove. No store handle is held
 * in the meantime; both ends open and close their own.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "system_distrust.h"

namespace quillmere::test {

namespace {

// The user's own registry store, not the system store that also shows the machine's: Wine
// deletes from that collection's view without deleting from the registry.
HCERTSTORE openDisallowed() {
  return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                       L"Disallowed");
}

}  // namespace

DistrustedCertificate::DistrustedCertificate(const std::string& pemPath) {
  std::ifstream in(std::filesystem::u8path(pemPath), std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DWORD size = 0;
  // This first call has no output buffer and just asks for the decoded size. A file that cannot be
  // opened gives an empty string and ends here too, with active_ still false.
  if (pem.empty() ||
      !CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr)) {
    error_ = "cannot read the certificate " + pemPath;
    return;
  }
  der_.resize(size);
  CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                       reinterpret_cast<BYTE*>(der_.data()), &size, nullptr, nullptr);
  der_.resize(size);
  HCERTSTORE store = openDisallowed();
  if (!store) {
    error_ = "cannot open the Disallowed store (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  // An equal certificate already in the store is replaced, not duplicated.
  active_ = CertAddEncodedCertificateToStore(
                store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()),
                static_cast<DWORD>(der_.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != 0;
  // The error code is read before the store is closed, since closing could overwrite it.
  if (!active_)
    error_ = "cannot add to the Disallowed store (error " + std::to_string(GetLastError()) + ")";
  CertCloseStore(store, 0);
}

DistrustedCertificate::~DistrustedCertificate() {
  if (!active_) return;
  HCERTSTORE store = openDisallowed();
  if (!store) return;
  // The search key for the loop below. Each search starts from the beginning again, because the
  // context found before it has been freed by then.
  PCCERT_CONTEXT wanted =
      CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()),
                                   static_cast<DWORD>(der_.size()));
  if (wanted) {
    // Deleting frees the found context; every copy goes, should the test have added two.
    while (PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                             CERT_FIND_EXISTING, wanted, nullptr))
      if (!CertDeleteCertificateFromStore(found)) break;
    CertFreeCertificateContext(wanted);
  }
  CertCloseStore(store, 0);
}

bool systemHasDisallowedStore() {
  return true;
}

}  // namespace quillmere::test
