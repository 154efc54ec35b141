// The receive routine of every transfer that reads a reply into memory: the site requests and
// the update check share it, and with it the limit on how much a server may send.
#pragma once

#include <cstddef>

namespace quillmere {

// Every expected reply is a few hundred bytes; a site that sends more than this is cut off so
// that it cannot fill memory.
inline constexpr std::size_t ReplyBodyLimit = 1000000;

// A curl write callback; target is the std::string that collects the body. Keeps every
// chunk, then refuses the transfer once the body is over ReplyBodyLimit: curl aborts when told
// that less than the chunk was taken.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* target);

}  // namespace quillmere
