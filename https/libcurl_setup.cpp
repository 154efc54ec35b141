#include "https/libcurl_setup.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>

namespace quillmere {

namespace {

// Each block carries its size in front of it, so that it can be wiped whole when it goes;
// the header keeps the alignment malloc gives.
constexpr std::size_t Header = alignof(std::max_align_t);

unsigned char* start(void* block) {
  return static_cast<unsigned char*>(block) - Header;
}

std::size_t sizeOf(void* block) {
  std::size_t size = 0;
  std::memcpy(&size, start(block), sizeof size);
  return size;
}

void* wipingMalloc(std::size_t size) {
  if (size > static_cast<std::size_t>(-1) - Header) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + Header));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return block + Header;
}

void wipingFree(void* block) {
  if (!block) return;
  OPENSSL_cleanse(start(block), sizeOf(block) + Header);
  std::free(start(block));
}

// Never grown in place: the block it leaves must be wiped first.
void* wipingRealloc(void* block, std::size_t size) {
  if (!block) return wipingMalloc(size);
  void* moved = wipingMalloc(size == 0 ? 1 : size);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(size, sizeOf(block)));
  wipingFree(block);
  return moved;
}

char* wipingStrdup(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(wipingMalloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

void* wipingCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  void* block = wipingMalloc(count * size);
  if (block) std::memset(block, 0, count * size);
  return block;
}

}  // namespace

bool initHttpClient() {
  return curl_global_init_mem(CURL_GLOBAL_ALL, wipingMalloc, wipingFree, wipingRealloc,
                              wipingStrdup, wipingCalloc) == CURLE_OK;
}

}  // namespace quillmere
