// The connect exchange with Kivo: a request file that Kivo shows the user, and the reply
// file in which Kivo answers, both below "/connect".
#pragma once

#include <string>

namespace quillmere {

// Files a connect request and returns its id; empty when the file could not be written.
std::string writeConnectRequest();

// "pending" while no reply exists, "denied" for a refusal or a reply that cannot be used,
// "ok" for an approval. An approval that names a usable wallet id binds that wallet.
std::string pollConnectReply(const std::string& requestId);

// The same, and unparsed tells whether a "denied" came from a reply that is there but does not
// parse, which is also what a reply looks like while Kivo is still writing it.
std::string pollConnectReply(const std::string& requestId, bool& unparsed);

}  // namespace quillmere
