#include "app/update_check.h"

#include <curl/curl.h>

#include "app/build_number.h"
#include "https/transfer.h"

namespace quillmere {

int fetchPageBuild(const std::string& url, UpdateTimeouts timeouts) {
  std::string body;
  ReceivedBody into{.text = &body, .limit = ReplyBodyLimit, .pastLimit = PastLimit::KeepChunk};
  // Its own handle, never a job's connections: the check runs on its own thread, beside the
  // jobs.
  const EasyHandle handle = openTransfer({.url = url,
                                          .body = &into,
                                          .shareJobConnections = false,
                                          .connectSeconds = timeouts.connectSeconds,
                                          .totalSeconds = timeouts.transferSeconds,
                                          .followRedirects = true,
                                          .maxRedirects = 5L,
                                          .userAgent = "Quillmere/0.001"});
  // A transfer we cannot vouch for is not sent.
  if (!handle || curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L) != CURLE_OK ||
      curl_easy_perform(handle.get()) != CURLE_OK)
    return -1;
  long status = 0;
  if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return -1;
  if (status < 200 || status > 399) return -1;
  return pageBuild(body);
}

}  // namespace quillmere
