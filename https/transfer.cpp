/*
 * Turns a TransferOptions into a configured easy handle, or into null once an option is refused.
 * The settings form one chain and the later steps test ok, so nothing more is set after a failure,
 * and the half-made handle is cleaned up on return.
 */
#include "https/transfer.h"

#include "https/job_connections.h"
#include "https/trust_store.h"

namespace quillmere {

EasyHandle openTransfer(const TransferOptions& options) {
  EasyHandle handle(curl_easy_init());
  // receiveBody dereferences both pointers unchecked, so a missing one is stopped here.
  if (!handle || !options.body || !options.body->text) return {};
  CURL* h = handle.get();
  // libcurl copies the string options, so options may be a temporary; of body it keeps only the
  // pointer.
  bool ok =
      curl_easy_setopt(h, CURLOPT_URL, options.url.c_str()) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receiveBody) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEDATA, options.body) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectSeconds) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_TIMEOUT, options.totalSeconds) == CURLE_OK &&
      // HTTPS only, redirects included; peer and host verification stay at libcurl's
      // default (on), against the process's one trust store.
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      useProcessTrustStore(h);
  if (ok && options.maxRedirects)
    ok = curl_easy_setopt(h, CURLOPT_MAXREDIRS, *options.maxRedirects) == CURLE_OK;
  if (ok && options.userAgent)
    ok = curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent) == CURLE_OK;
  if (ok && options.shareJobConnections) ok = shareJobConnections(h);
  if (!ok) return {};
  return handle;
}

}  // namespace quillmere
