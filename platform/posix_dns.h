// The part of the POSIX SRV lookup that reads the DNS server's answer, apart from the query.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace quillmere::platform {

// The SRV records of the answer section of a DNS reply message of length bytes; other
// records (a CNAME chain, say) and SRV records whose data does not read are skipped. False
// when the message does not parse or holds no usable SRV record.
bool parseSrvAnswers(const unsigned char* message, int length, std::vector<SrvAnswer>& answers);

}  // namespace quillmere::platform
