// The HTTPS client of the paymail side: a GET of a document and a POST of a JSON body with a
// bounded retry on rate limiting. Each call makes and cleans up its own curl handle, so calls
// on different threads do not meet; within a job (JobConnections) the handles of its thread
// share connections and TLS sessions. Certificate and host-name checks always stay on, and
// only https:// is spoken, also after a redirect.
#pragma once

#include <cstddef>
#include <string>

#include <curl/curl.h>

#include "https/curl_handles.h"

namespace quillmere {

// A paymail host has no reason to send more than a few kilobytes; a body beyond this many
// bytes aborts the transfer so that a hostile host cannot fill memory. The body is never
// longer than this (PastLimit::RefuseChunk).
inline constexpr std::size_t ChainBodyLimit = 1000000;

// How long a GET may take: to connect (TCP and TLS), and in all.
struct GetTimeouts {
  long connectSeconds = 8;
  long totalSeconds = 12;
};

// GETs the URL, following redirects (over HTTPS only), within the time-outs: a host that
// takes the connection but never answers the TLS handshake is given up after the connect
// time-out, as the site's requests are. True exactly when the transfer completed with a final
// status of 200 to 299. body holds what the server sent either way; error is empty on
// success, else "curl init failed", libcurl's text for its error, or "HTTP " and the status.
bool httpGet(const std::string& url, std::string& body, std::string& error,
             GetTimeouts timeouts = {});

// POSTs the JSON text with "Content-Type: application/json", allowing timeoutSeconds per
// attempt and 8 seconds to connect. A 429 is tried again, up to maxAttempts attempts in all
// (at least one is made), after 400 ms, 800 ms, 1600 ms, ...; nothing else is retried. True
// exactly for a 2xx status; otherwise error holds libcurl's text or httpErrorText's line.
bool httpPostJson(const std::string& url, const std::string& json, std::string& body,
                  std::string& error, int timeoutSeconds, int maxAttempts);

// Pins HouseDomain and its "www." host to HouseHostPin on port 443, over IPv4, when the URL
// mentions HouseDomain anywhere. The list must outlive the handle's transfer; declare it
// before the handle so that it is freed after curl_easy_cleanup. Empty when nothing was
// pinned.
HeaderList addHouseResolvePin(CURL* handle, const std::string& url);

// The line shown for a failed status: the rate-limit sentence for 429, "HTTP <status>" alone
// for an empty or HTML body, else "HTTP <status> – " and the body's first 120 bytes with
// trailing CR, LF and spaces removed.
std::string httpErrorText(long status, const std::string& body);

}  // namespace quillmere
