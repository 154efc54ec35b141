#include "site/site_request.h"

#include <curl/curl.h>

#include <chrono>
#include <string_view>

#include "core/ascii_text.h"
#include "core/base64.h"
#include "https/transfer.h"

namespace quillmere {

namespace {

constexpr char CouldNotReach[] = "Could not reach the site.";
constexpr char DidNotAnswer[] = "The site did not answer.";
constexpr char UserAgent[] = "Quillmere/0.001";
constexpr int MaxRedirects = 4;

using Clock = std::chrono::steady_clock;

// "scheme://host:port" of an absolute URL, host lower-cased and the port always written, so
// that "https://Shop.test" and "https://shop.test:443/x" compare equal. False when the URL
// does not parse.
bool originOf(const char* address, std::string& origin) {
  CurlUrl url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  CurlText schemeText(scheme);
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  CurlText hostText(host);
  if (curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) return false;
  CurlText portText(port);
  origin =
      toLowerAscii(schemeText.get()) + "://" + toLowerAscii(hostText.get()) + ":" + portText.get();
  return true;
}

// What is left of the whole-transfer time, redirects included; at least 1 ms, since 0 would
// mean no limit to libcurl.
long millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 1 ? static_cast<long>(left.count()) : 1L;
}

}  // namespace

SiteReply siteRequest(const std::string& method, const std::string& url, std::string_view body,
                      const std::string& user, std::string_view pass, SiteTimeouts timeouts) {
  SiteReply reply;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeouts.transferSeconds);
  ReceivedBody into{
      .text = &reply.body, .limit = ReplyBodyLimit, .pastLimit = PastLimit::KeepChunk};
  // libcurl follows nothing: each redirect is looked at here, by the status and target that
  // libcurl itself parsed, before anything is sent to it. The whole-transfer time is set
  // before each request below, to what is left of it.
  const EasyHandle handle = openTransfer({.url = url,
                                          .body = &into,
                                          .connectSeconds = timeouts.connectSeconds,
                                          .followRedirects = false,
                                          .userAgent = UserAgent});
  HeaderList withBody;
  HeaderList withoutBody;
  if (!handle || !appendToList(withoutBody, "Accept: application/json") ||
      !appendToList(withBody, "Accept: application/json") ||
      !appendToList(withBody, "Content-Type: application/json")) {
    reply.error = CouldNotReach;
    return reply;
  }
  CURL* h = handle.get();
  bool ok = curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;

  std::string siteOrigin;
  const bool withLogin = !user.empty();
  if (ok && withLogin) {
    // The login in every form it takes here stays in wiped memory; libcurl keeps its own
    // copies, which its memory functions wipe.
    SecretString credentials;
    credentials.reserve(user.size() + 1 + pass.size());
    credentials.append(user).append(1, ':').append(pass);
    // A URL that does not parse leaves the origin empty, which no redirect matches; curl then
    // refuses the URL itself.
    originOf(url.c_str(), siteOrigin);
    const SecretString encoded = base64EncodeSecret(credentials);
    SecretString auth;
    auth.reserve(32 + encoded.size());
    auth.append("X-Quillmere-Auth: Basic ").append(encoded);
    ok = appendToList(withBody, auth.c_str()) && appendToList(withoutBody, auth.c_str()) &&
         curl_easy_setopt(h, CURLOPT_USERPWD, credentials.c_str()) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) == CURLE_OK;
  }
  // An option that did not take leaves a request we cannot vouch for; it is not sent.
  if (!ok) {
    reply.error = CouldNotReach;
    return reply;
  }

  std::string target = url;
  bool sendBody = !body.empty();
  for (int redirects = 0;; ++redirects) {
    ok = curl_easy_setopt(h, CURLOPT_URL, target.c_str()) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, millisecondsLeft(deadline)) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_HTTPHEADER, sendBody ? withBody.get() : withoutBody.get()) ==
             CURLE_OK;
    if (ok && sendBody) {
      // The size is given so that the body goes out byte for byte, without a strlen.
      ok = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) ==
               CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK;
    } else if (ok) {
      // The method name stays; only the body goes (curl's own following did the same).
      ok = curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
    }
    if (!ok) {
      reply.error = redirects == 0 ? CouldNotReach : DidNotAnswer;
      return reply;
    }
    reply.body.clear();
    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
      reply.status = static_cast<std::int32_t>(status);
    if (result != CURLE_OK) {
      reply.error = DidNotAnswer;
      return reply;
    }
    char* next = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) return reply;

    // A redirect: at most four are followed, over HTTPS only; while the login is on the
    // request, only to the site's own origin, since X-Quillmere-Auth and the Basic
    // credentials go with every request this handle sends.
    std::string nextOrigin;
    if (redirects == MaxRedirects || !originOf(next, nextOrigin) ||
        !nextOrigin.starts_with("https://") || (withLogin && nextOrigin != siteOrigin)) {
      reply.error = DidNotAnswer;
      return reply;
    }
    // After 301, 302 and 303 the body is dropped, as curl does; 307 and 308 send it again.
    if (status == 301 || status == 302 || status == 303) sendBody = false;
    target = next;
  }
}

}  // namespace quillmere
