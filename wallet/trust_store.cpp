#include "wallet/trust_store.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillmere {

namespace {

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using Store = std::unique_ptr<X509_STORE, StoreFree>;

struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The system's roots as DER (Windows): a certificate that does not parse is skipped, as the
// system's own import would. Null when none could be added.
Store storeFromCertificates(const std::vector<std::string>& certificates) {
  Store store(X509_STORE_new());
  if (!store) return {};
  bool added = false;
  for (const std::string& der : certificates) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, CertFree> cert(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
    if (cert && X509_STORE_add_cert(store.get(), cert.get()) == 1) added = true;
  }
  return added ? std::move(store) : Store{};
}

// The CA file and folder libcurl would use by default, loaded the way libcurl loads them: the
// whole file now, the hashed folder as a lookup at verification time. Null when the file
// cannot be read, so that libcurl's own handling (and its error) applies.
Store storeFromDefaultFiles() {
  const char* file = nullptr;
  const char* folder = nullptr;
  std::unique_ptr<CURL, EasyCleanup> probe(curl_easy_init());
  if (probe) {
    curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &file);
    curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &folder);
  }
  if (!file || !*file) file = X509_get_default_cert_file();
  Store store(X509_STORE_new());
  if (!store || !file || X509_STORE_load_file(store.get(), file) != 1) return {};
  if (folder && *folder && X509_STORE_load_path(store.get(), folder) != 1) return {};
  return store;
}

// The flags libcurl puts on the store it fills itself, so that a chain verifies exactly as
// it would there: issuers from the store first, and a trusted intermediate accepted as an
// anchor (libcurl's default since 7.68).
Store buildStore() {
  std::vector<std::string> roots = platform::systemRootCertificates();
  Store store = roots.empty() ? storeFromDefaultFiles() : storeFromCertificates(roots);
  if (store &&
      X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN) != 1)
    return {};
  return store;
}

X509_STORE* processStore() {
  // Built on first use, once, whichever thread comes first; kept until the process ends.
  static X509_STORE* const store = buildStore().release();
  return store;
}

// libcurl calls this for every new TLS context, after filling the context's own (here empty)
// store and before the handshake.
CURLcode installStore(CURL*, void* context, void* store) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  SSL_CTX_set1_cert_store(ctx, static_cast<X509_STORE*>(store));
  return SSL_CTX_get_cert_store(ctx) == store ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

}  // namespace

bool useProcessTrustStore(CURL* handle) {
  X509_STORE* store = processStore();
  if (!store)
    return curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)) ==
           CURLE_OK;
  // The callback first: were it refused, curl's own files stay set and nothing is weakened.
  return curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, installStore) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr) == CURLE_OK;
}

}  // namespace quillmere
