/*
 * Appends the chunks libcurl delivers to the caller's string, or ends the transfer.
 */
#include "https/reply_body.h"

#include <new>

namespace quillmere {

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* target) {
  const auto& into = *static_cast<const ReceivedBody*>(target);
  std::string& body = *into.text;
  const std::size_t bytes = size * count;
  // The size is compared first so that the subtraction cannot wrap around.
  if (into.pastLimit == PastLimit::RefuseChunk &&
      (body.size() > into.limit || bytes > into.limit - body.size()))
    return 0;
  // An exception must not unwind through libcurl's C code.
  try {
    body.append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return body.size() > into.limit ? 0 : bytes;
}

}  // namespace quillmere
