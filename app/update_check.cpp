#include "app/update_check.h"

#include <curl/curl.h>

#include <memory>

#include "app/build_number.h"
#include "https/reply_body.h"
#include "https/trust_store.h"

namespace quillmere {

namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

int fetchPageBuild(const std::string& url, UpdateTimeouts timeouts) {
  std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
  if (!handle) return -1;
  CURL* h = handle.get();
  std::string body;
  const bool ok =
      curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receiveBody) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_TIMEOUT, timeouts.transferSeconds) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_USERAGENT, "Quillmere/0.001") == CURLE_OK &&
      // HTTPS only, redirects included; peer and host verification stay at curl's default (on).
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      // The process's one trust store, as for the site requests.
      useProcessTrustStore(h);
  // A transfer we cannot vouch for is not sent.
  if (!ok || curl_easy_perform(h) != CURLE_OK) return -1;
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return -1;
  if (status < 200 || status > 399) return -1;
  return pageBuild(body);
}

}  // namespace quillmere
