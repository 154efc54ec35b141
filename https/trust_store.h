// The one trust decision of the process. Where OpenSSL decides (Linux), parsing the system's
// CA bundle costs tens of milliseconds and libcurl would do it again for every new TLS
// connection; instead the roots are read once and every connection of this program verifies
// against the same store. Where the system decides (Windows), OpenSSL still makes the
// handshake, but the chain the server sent goes to the system's chain engine with the host
// name, and its verdict is the verification result: the roots Windows fetches on demand, its
// Disallowed store and the purposes it allows each root then count as they do for Windows.
#pragma once

#include <curl/curl.h>

namespace quillmere {

// Makes the handle's TLS connections verify as described above; libcurl's own CA file and
// folder are unset so that it parses nothing itself. Verification stays on and as strict as
// libcurl's own (peer, chain and host name), and a refused certificate fails the transfer
// with CURLE_PEER_FAILED_VERIFICATION as before. When the store could not be built, the handle
// keeps libcurl's own trust. False when an option did not take: such a handle must not be
// used.
bool useProcessTrustStore(CURL* handle);

}  // namespace quillmere
