#include "site/site_request.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "site/base64.h"
#include "site/reply_body.h"

namespace quillmere {

namespace {

constexpr char CouldNotReach[] = "Could not reach the site.";
constexpr char DidNotAnswer[] = "The site did not answer.";
constexpr char UserAgent[] = "Quillmere/0.001";

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistCleanup>;
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;
using CurlText = std::unique_ptr<char, CurlFree>;

bool appendHeader(HeaderList& list, const std::string& line) {
  // On failure the list stays as it was and still belongs to us.
  curl_slist* head = curl_slist_append(list.get(), line.c_str());
  if (!head) return false;
  (void)list.release();
  list.reset(head);
  return true;
}

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view trimHeaderValue(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                            value.back() == '\n'))
    value.remove_suffix(1);
  return value;
}

// Host and port of location resolved against base, the way curl resolves a redirect.
bool originOf(const char* base, std::string_view location, std::string& origin) {
  UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base, 0) != CURLUE_OK) return false;
  if (!location.empty() && curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(),
                                        CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return false;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  CurlText hostText(host);
  if (curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) return false;
  CurlText portText(port);
  origin = lowerAscii(hostText.get()) + ":" + portText.get();
  return true;
}

// curl keeps Authorization to the host it was given, but would send X-Quillmere-Auth along
// any redirect. So while credentials are on the request, a redirect is watched as its headers
// arrive, and one that leaves the first host and port ends the transfer before it is followed.
struct RedirectGuard {
  CURL* handle = nullptr;
  std::string origin;
  long status = 0;
};

std::size_t watchRedirect(char* data, std::size_t size, std::size_t count, void* target) {
  auto* guard = static_cast<RedirectGuard*>(target);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    guard->status = 0;
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        guard->status = guard->status * 10 + (line[i] - '0');
    }
    return bytes;
  }
  if (guard->status < 300 || guard->status > 399 || line.size() < 9 ||
      lowerAscii(line.substr(0, 9)) != "location:")
    return bytes;
  char* current = nullptr;
  if (curl_easy_getinfo(guard->handle, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || !current)
    return 0;
  std::string next;
  if (!originOf(current, trimHeaderValue(line.substr(9)), next) || next != guard->origin) return 0;
  return bytes;
}

}  // namespace

SiteReply siteRequest(const std::string& method, const std::string& url, const std::string& body,
                      const std::string& user, const std::string& pass, SiteTimeouts timeouts) {
  SiteReply reply;
  EasyHandle handle(curl_easy_init());
  HeaderList headers;
  if (!handle || !appendHeader(headers, "Accept: application/json") ||
      (!body.empty() && !appendHeader(headers, "Content-Type: application/json"))) {
    reply.error = CouldNotReach;
    return reply;
  }
  CURL* h = handle.get();
  RedirectGuard guard{h, {}, 0};

  bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
  if (ok && !body.empty()) {
    // The size is given so that the body goes out byte for byte, without a strlen.
    ok = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) ==
             CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK;
  }
  ok =
      ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receiveBody) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, 4L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_TIMEOUT, timeouts.transferSeconds) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent) == CURLE_OK &&
      // HTTPS only, redirects included. Verification of the peer stays at curl's default (on).
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      // The system's own trust store on Windows; accepted and ignored elsewhere.
      curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)) == CURLE_OK;

  if (ok && !user.empty()) {
    const std::string credentials = user + ":" + pass;
    // A URL that does not parse leaves the origin empty, which no redirect matches; curl then
    // refuses the URL itself.
    originOf(url.c_str(), {}, guard.origin);
    ok = appendHeader(headers, "X-Quillmere-Auth: Basic " + base64Encode(credentials)) &&
         curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, watchRedirect) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_HEADERDATA, &guard) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_USERPWD, credentials.c_str()) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) == CURLE_OK;
  }
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;

  // An option that did not take leaves a request we cannot vouch for; it is not sent.
  if (!ok) {
    reply.error = CouldNotReach;
    return reply;
  }
  const CURLcode result = curl_easy_perform(h);
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
    reply.status = static_cast<std::int32_t>(status);
  if (result != CURLE_OK) reply.error = DidNotAnswer;
  return reply;
}

}  // namespace quillmere
