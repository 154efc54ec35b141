// The connect exchange with Kivo: a request file that Kivo shows the user, and the reply
// file in which Kivo answers, both below "/connect".
#pragma once

#include <string>

namespace quillmere {

// Files a connect request and returns its id; empty when the file could not be written.
std::string writeConnectRequest();

enum class ConnectReply {
  Pending,   // no reply exists yet
  Denied,    // a refusal, or a reply that cannot be used
  Approved,  // an approval; one that names a usable wallet id has bound that wallet
};

ConnectReply pollConnectReply(const std::string& requestId);

// The same, and unparsed tells whether Denied came from a reply that is there but does not
// parse, which is also what a reply looks like while Kivo is still writing it.
ConnectReply pollConnectReply(const std::string& requestId, bool& unparsed);

}  // namespace quillmere
