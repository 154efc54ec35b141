// One HTTPS request to the site's plugin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "https/reply_body.h"

namespace quillmere {

struct SiteReply {
  // The HTTP status of the last response, 0 when none arrived.
  std::int32_t status = 0;
  // As received: at most the chunk that crossed ReplyBodyLimit beyond it.
  std::string body;
  // Empty when the transfer completed, whatever the status; else "Could not reach the site."
  // (no client handle) or "The site did not answer." (any failed transfer).
  std::string error;
};

struct SiteTimeouts {
  long connectSeconds = 8;
  long transferSeconds = 20;
};

// Sends method ("GET", "POST", "DELETE") to url with JSON headers. A non-empty body goes out
// unchanged as JSON; an empty one sends no body and no Content-Type. A non-empty user sends
// user:pass as Basic credentials, both in Authorization and in X-Quillmere-Auth (for servers
// that do not hand Authorization on to WordPress). HTTPS only, with the certificate and host
// name verified. Up to 4 redirects are followed, over HTTPS only, by the status and target as
// libcurl parsed them, and the whole within transferSeconds; after 301, 302 and 303 the method
// is kept and the body dropped. With credentials, a redirect to any other scheme, host or port
// ends the request with "The site did not answer." before anything is sent there, since the
// login would go with it.
//
// Blocking: worker threads only. The HTTP client must have been initialised for the process.
//
// The body and the password may hold secrets: nothing here copies them outside memory that is
// wiped when released (libcurl's own copies included, once initHttpClient set it up).
SiteReply siteRequest(const std::string& method, const std::string& url, std::string_view body,
                      const std::string& user, std::string_view pass, SiteTimeouts timeouts = {});

}  // namespace quillmere
