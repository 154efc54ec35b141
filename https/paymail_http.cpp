/*
 * Sends the GET and JSON POST requests of the paymail side and reduces each outcome to a bool, a
 * body and an error line. Both start from openTransfer, add the house pin, perform, and test
 * libcurl's result before the status, so a 200 whose body passes ChainBodyLimit still fails, with
 * libcurl's text. Only the POST goes round again, and only on 429.
 */
#include "https/paymail_http.h"

#include <chrono>
#include <thread>

#include "https/transfer.h"
#include "quillmere/build_config.h"

namespace quillmere {

namespace {

// U+2013 EN DASH between spaces, spelled as its UTF-8 bytes whatever the compiler's charset.
constexpr const char* Dash = " \xE2\x80\x93 ";
constexpr long PostConnectTimeoutSeconds = 8;
constexpr auto FirstBackOff = std::chrono::milliseconds(400);

bool isSuccess(long status) {
  return status >= 200 && status <= 299;
}

}  // namespace

// The entries name just the two house hosts, so a URL that mentions HouseDomain elsewhere, in its
// path say, still resolves its own host normally, but over IPv4.
HeaderList addHouseResolvePin(CURL* handle, const std::string& url) {
  if (url.find(HouseDomain) == std::string::npos) return {};
  const std::string target = ":443:" + std::string(HouseHostPin);
  HeaderList list;
  for (const std::string& host : {std::string(HouseDomain), "www." + std::string(HouseDomain)})
    if (!appendToList(list, (host + target).c_str())) return {};
  // libcurl keeps this pointer and does not copy the list, which is why ownership goes back to the
  // caller.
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
  // Trimming comes before the cut: "no such tx" followed by CR LF is 12 bytes and ends at 10.
  std::size_t end = body.size();
  while (end > 0 && (body[end - 1] == '\r' || body[end - 1] == '\n' || body[end - 1] == ' ')) --end;
  if (end > 120) end = 120;
  return head + Dash + body.substr(0, end);
}

bool httpGet(const std::string& url, std::string& body, std::string& error, GetTimeouts timeouts) {
  // receiveBody appends, so text left from an earlier call would end up in front of this reply.
  body.clear();
  error.clear();
  ReceivedBody into{.text = &body, .limit = ChainBodyLimit, .pastLimit = PastLimit::RefuseChunk};
  // Declared before the handle, so it is destroyed after it, on the early returns too.
  HeaderList pin;
  // Within a job, the handle joins the job's shared connections.
  const EasyHandle handle = openTransfer({.url = url,
                                          .body = &into,
                                          .connectSeconds = timeouts.connectSeconds,
                                          .totalSeconds = timeouts.totalSeconds,
                                          .followRedirects = true});
  if (!handle) {
    error = "curl init failed";
    return false;
  }
  pin = addHouseResolvePin(handle.get(), url);

  const CURLcode result = curl_easy_perform(handle.get());
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK) {
    error = curl_easy_strerror(result);
    return false;
  }
  if (isSuccess(status)) return true;
  // Unlike the POST, the GET leaves the server's text out of the error; the caller still has it in
  // body.
  error = "HTTP " + std::to_string(status);
  return false;
}

bool httpPostJson(const std::string& url, const std::string& json, std::string& body,
                  std::string& error, int timeoutSeconds, int maxAttempts) {
  for (int attempt = 0;; ++attempt) {
    // Cleared on each attempt, or the text of a 429 would stand before the next reply and count
    // towards its limit.
    body.clear();
    error.clear();
    ReceivedBody into{.text = &body, .limit = ChainBodyLimit, .pastLimit = PastLimit::RefuseChunk};
    HeaderList pin;
    HeaderList headers;
    EasyHandle handle = openTransfer({.url = url,
                                      .body = &into,
                                      .connectSeconds = PostConnectTimeoutSeconds,
                                      .totalSeconds = static_cast<long>(timeoutSeconds),
                                      .followRedirects = false,
                                      .userAgent = "Orbisdale-Kivo/0.1"});
    if (!handle || !appendToList(headers, "Content-Type: application/json")) {
      error = "curl init failed";
      return false;
    }
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    // The size is given so that a body holding a zero byte is still sent whole.
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(json.size()));
    // This option also makes the request a POST. libcurl reads json through the pointer without
    // copying it, so the string must stay unchanged until the perform returns.
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, json.c_str());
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
    // Redirects are not followed here, so a 302 ends up as an error line and the JSON is not sent
    // on to another address.
    if (status != 429) {
      if (isSuccess(status)) return true;
      error = httpErrorText(status, body);
      return false;
    }
    // Tested before the sleep, so the last attempt returns at once. With maxAttempts 3, the waits
    // are 400 and 800 ms and a third 429 is the error; with 0 or less, the first 429 already is.
    if (attempt + 1 >= maxAttempts) {
      error = httpErrorText(status, body);
      return false;
    }
    // A rate-limited host is given 400 ms, then twice as long after each further 429.
    std::this_thread::sleep_for(FirstBackOff * (1LL << (attempt < 20 ? attempt : 20)));
  }
}

}  // namespace quillmere
