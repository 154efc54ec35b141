#include "https/trust_store.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>
#include <vector>

#include "https/curl_handles.h"
#include "platform/platform.h"

namespace quillmere {

namespace {

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using Store = std::unique_ptr<X509_STORE, StoreFree>;

// The CA file and folder libcurl would use by default, loaded the way libcurl loads them: the
// whole file now, the hashed folder as a lookup at verification time. Null when the file
// cannot be read, so that libcurl's own handling (and its error) applies.
Store storeFromDefaultFiles() {
  const char* file = nullptr;
  const char* folder = nullptr;
  EasyHandle probe(curl_easy_init());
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
  Store store = storeFromDefaultFiles();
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

// ---- Where the system decides (Windows) ----

// The host name of the transfer's current URL: the name libcurl connects to and checks the
// certificate against (after a redirect, the new one). Empty when there is none.
std::string hostOfTransfer(CURL* handle) {
  char* url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url || !*url)
    return {};
  CurlUrl parsed(curl_url());
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
    return {};
  const CurlText hostText(host);
  std::string name = hostText.get();
  // An IPv6 literal comes in brackets; the certificate names the bare address.
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  return name;
}

// The host name of a TLS context lives as long as the context does: the verification runs
// inside the handshake, after our callback has returned.
void freeHost(void*, void* host, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<std::string*>(host);
}

int hostSlot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freeHost);
  return slot;
}

// The verification error that libcurl reports for each verdict, so that a refused
// certificate fails the transfer exactly as OpenSSL's own refusal would.
int verifyErrorOf(platform::ServerTrust verdict) {
  switch (verdict) {
    case platform::ServerTrust::Trusted:
      return X509_V_OK;
    case platform::ServerTrust::UnknownIssuer:
      return X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
    case platform::ServerTrust::NameMismatch:
      return X509_V_ERR_HOSTNAME_MISMATCH;
    case platform::ServerTrust::Expired:
      return X509_V_ERR_CERT_HAS_EXPIRED;
    case platform::ServerTrust::Distrusted:
      return X509_V_ERR_CERT_REJECTED;
    case platform::ServerTrust::WrongUsage:
      return X509_V_ERR_INVALID_PURPOSE;
    case platform::ServerTrust::Refused:
      break;
  }
  return X509_V_ERR_CERT_UNTRUSTED;
}

std::string derOf(X509* certificate) {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(certificate, &bytes);
  if (length <= 0 || !bytes) return {};
  std::string der(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  OPENSSL_free(bytes);
  return der;
}

// Stands in for OpenSSL's chain verification: the chain the server sent goes to the system,
// whose verdict becomes the handshake's verification result.
int verifyBySystem(X509_STORE_CTX* context, void* hostName) {
  const auto* host = static_cast<const std::string*>(hostName);
  X509* leaf = X509_STORE_CTX_get0_cert(context);
  std::vector<std::string> chain;
  if (leaf) chain.push_back(derOf(leaf));
  // The sent certificates, the server's own among them, in the order sent.
  if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(context)) {
    for (int i = 0; i < sk_X509_num(sent); ++i) {
      X509* certificate = sk_X509_value(sent, i);
      if (certificate && certificate != leaf && (!leaf || X509_cmp(certificate, leaf) != 0))
        chain.push_back(derOf(certificate));
    }
  }
  bool whole = !chain.empty() && host && !host->empty();
  for (const std::string& der : chain) whole = whole && !der.empty();
  const platform::ServerTrust verdict =
      whole ? platform::checkServerChain(chain, *host) : platform::ServerTrust::Refused;
  const int error = verifyErrorOf(verdict);
  X509_STORE_CTX_set_current_cert(context, leaf);
  X509_STORE_CTX_set_error(context, error);
  return error == X509_V_OK ? 1 : 0;
}

// libcurl calls this for every new TLS context, that is for every new connection, on the
// handle of the transfer that makes it.
CURLcode installSystemVerification(CURL* handle, void* context, void*) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  const int slot = hostSlot();
  if (slot < 0) return CURLE_SSL_CACERT_BADFILE;
  auto host = std::make_unique<std::string>(hostOfTransfer(handle));
  if (host->empty()) return CURLE_SSL_CACERT_BADFILE;
  if (SSL_CTX_set_ex_data(ctx, slot, host.get()) != 1) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_cert_verify_callback(ctx, verifyBySystem, host.release());
  return CURLE_OK;
}

}  // namespace

bool useProcessTrustStore(CURL* handle) {
  if (platform::systemDecidesServerTrust()) {
    // No CA file or folder: nothing but the system decides.
    return curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, installSystemVerification) ==
               CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, nullptr) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr) == CURLE_OK;
  }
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
