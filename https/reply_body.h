// The receive routine of every transfer that reads a reply into memory: the site requests, the
// paymail client and the update check share it, and with it the limit on how much a server may
// send.
#pragma once

#include <cstddef>
#include <string>

namespace quillmere {

// Every expected reply is a few hundred bytes; a site that sends more than this is cut off so
// that it cannot fill memory.
inline constexpr std::size_t ReplyBodyLimit = 1000000;

// What becomes of the chunk that would take a body past its limit. Either way the transfer
// ends there, with CURLE_WRITE_ERROR.
enum class PastLimit {
  // The chunk is kept whole: the body ends at most one chunk (CURL_MAX_WRITE_SIZE) past the
  // limit, as received.
  KeepChunk,
  // The chunk is refused: the body never grows past the limit.
  RefuseChunk,
};

// Where a transfer's body goes. It must outlive the transfer.
struct ReceivedBody {
  std::string* text = nullptr;
  std::size_t limit = ReplyBodyLimit;
  PastLimit pastLimit = PastLimit::KeepChunk;
};

// A curl write callback; target is the ReceivedBody that collects the body. Appends each chunk
// to its text until the limit is passed as described there: curl aborts when told that less
// than the chunk was taken. Memory running out also aborts the transfer.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* target);

}  // namespace quillmere
