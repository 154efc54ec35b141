// The update check's transfer: one plain GET of the product page, and the build it announces.
#pragma once

#include <string>

namespace quillmere {

struct UpdateTimeouts {
  long connectSeconds = 8;
  long transferSeconds = 15;
};

// The build the page announces (pageBuild), or −1 for every failure: no client handle, no
// connection, a time-out, more than 5 redirects, a redirect or an address that is not HTTPS,
// a certificate that does not verify, a status outside 200 to 399, a body over
// ReplyBodyLimit. No headers, no credentials, nothing but GET.
//
// Blocking: its own thread only. The HTTP client must have been initialised for the process.
int fetchPageBuild(const std::string& url, UpdateTimeouts timeouts = {});

}  // namespace quillmere
