#include "https/paymail_http.h"

#include <chrono>
#include <thread>

#include "https/job_connections.h"
#include "https/trust_store.h"
#include "quillmere/build_config.h"

namespace quillmere {

namespace {

// U+2013 EN DASH between spaces, spelled as its UTF-8 bytes whatever the compiler's charset.
constexpr const char* Dash = " \xE2\x80\x93 ";
constexpr long PostConnectTimeoutSeconds = 8;
constexpr auto FirstBackOff = std::chrono::milliseconds(400);

// Options every transfer of this client carries. Peer and host verification stay as strict
// as libcurl's defaults, against the process's one trust store; a redirect to anything but
// https:// fails the transfer. False when the handle could not be joined to that store or to
// the job's shared connections: it is then not used.
bool setCommonOptions(CURL* handle, const std::string& url, std::string& body) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, httpWriteCallback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  return useProcessTrustStore(handle) && shareJobConnections(handle);
}

bool isSuccess(long status) {
  return status >= 200 && status <= 299;
}

}  // namespace

std::size_t httpWriteCallback(char* data, std::size_t size, std::size_t count, void* body) {
  auto& text = *static_cast<std::string*>(body);
  const std::size_t bytes = size * count;
  if (bytes > ChainBodyLimit - text.size()) return 0;
  text.append(data, bytes);
  return bytes;
}

CurlList addHouseResolvePin(CURL* handle, const std::string& url) {
  if (url.find(HouseDomain) == std::string::npos) return {};
  const std::string target = ":443:" + std::string(HouseHostPin);
  CurlList list;
  for (const std::string& host : {std::string(HouseDomain), "www." + std::string(HouseDomain)}) {
    curl_slist* grown = curl_slist_append(list.get(), (host + target).c_str());
    if (!grown) return {};
    // Appending to a list keeps its head; only the first append makes one.
    if (!list) list.reset(grown);
  }
  curl_easy_setopt(handle, CURLOPT_RESOLVE, list.get());
  curl_easy_setopt(handle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
  return list;
}

std::string httpErrorText(long status, const std::string& body) {
  const std::string head = "HTTP " + std::to_string(status);
  if (status == 429)
    return head + Dash + "WhatsOnChain is rate-limiting. Wait a few seconds and try again.";
  if (body.empty() || body.find("<html") != std::string::npos ||
      body.find("<HTML") != std::string::npos || body.find("<!DOCTYPE") != std::string::npos)
    return head;
  std::size_t end = body.size();
  while (end > 0 && (body[end - 1] == '\r' || body[end - 1] == '\n' || body[end - 1] == ' ')) --end;
  if (end > 120) end = 120;
  return head + Dash + body.substr(0, end);
}

bool httpGet(const std::string& url, std::string& body, std::string& error, GetTimeouts timeouts) {
  body.clear();
  error.clear();
  CurlList pin;
  CurlEasy handle(curl_easy_init());
  if (!handle) {
    error = "curl init failed";
    return false;
  }
  if (!setCommonOptions(handle.get(), url, body)) {
    error = "curl init failed";
    return false;
  }
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, timeouts.totalSeconds);
  curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
  curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
  pin = addHouseResolvePin(handle.get(), url);

  const CURLcode result = curl_easy_perform(handle.get());
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK) {
    error = curl_easy_strerror(result);
    return false;
  }
  if (isSuccess(status)) return true;
  error = "HTTP " + std::to_string(status);
  return false;
}

bool httpPostJson(const std::string& url, const std::string& json, std::string& body,
                  std::string& error, int timeoutSeconds, int maxAttempts) {
  for (int attempt = 0;; ++attempt) {
    body.clear();
    error.clear();
    CurlList pin;
    CurlList headers;
    CurlEasy handle(curl_easy_init());
    if (!handle) {
      error = "curl init failed";
      return false;
    }
    headers.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
    if (!headers) {
      error = "curl init failed";
      return false;
    }
    if (!setCommonOptions(handle.get(), url, body)) {
      error = "curl init failed";
      return false;
    }
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    // The size is given so that a body holding a zero byte is still sent whole.
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(json.size()));
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, json.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, PostConnectTimeoutSeconds);
    curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, "Orbisdale-Kivo/0.1");
    pin = addHouseResolvePin(handle.get(), url);

    const CURLcode result = curl_easy_perform(handle.get());
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    // Let the handle go now rather than hold it through a back-off (within a job, its
    // connection stays with the job's other transfers).
    handle.reset();
    if (result != CURLE_OK) {
      error = curl_easy_strerror(result);
      return false;
    }
    if (status != 429) {
      if (isSuccess(status)) return true;
      error = httpErrorText(status, body);
      return false;
    }
    if (attempt + 1 >= maxAttempts) {
      error = httpErrorText(status, body);
      return false;
    }
    // A rate-limited host is given 400 ms, then twice as long after each further 429.
    std::this_thread::sleep_for(FirstBackOff * (1LL << (attempt < 20 ? attempt : 20)));
  }
}

}  // namespace quillmere
