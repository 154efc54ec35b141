#include "https/reply_body.h"

#include <new>
#include <string>

namespace quillmere {

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
  try {
    body->append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return body->size() > ReplyBodyLimit ? 0 : bytes;
}

}  // namespace quillmere
