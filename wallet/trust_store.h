// The one trust store of the process. Parsing the system's CA bundle costs tens of
// milliseconds, and libcurl would do it again for every new TLS connection; instead the roots
// are read once and every connection of this program verifies against the same store.
#pragma once

#include <curl/curl.h>

namespace quillmere {

// Makes the handle's TLS connections verify against the process's one store: the store goes
// into each new TLS context, and libcurl's own CA file and folder are unset so that it parses
// nothing itself. Verification stays on and as strict as libcurl's own (peer, chain and host
// name). When the store could not be built, the handle keeps libcurl's own trust, which on
// Windows is the system's root store imported per connection. False when an option did not
// take: such a handle must not be used.
bool useProcessTrustStore(CURL* handle);

}  // namespace quillmere
