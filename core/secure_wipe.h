// Overwriting key material before its memory is given back. OPENSSL_cleanse is used because
// a plain memset of memory that is about to be freed may be optimised away.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "platform/secret_memory.h"

namespace quillmere {

// Wipes the whole buffer, including any capacity beyond the current size that an earlier,
// longer value may have used, then empties the string.
inline void wipeString(std::string& text) {
  text.resize(text.capacity());
  OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

inline void wipeBytes(std::vector<std::uint8_t>& bytes) {
  bytes.resize(bytes.capacity());
  OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
}

template <std::size_t N>
void wipeArray(std::array<std::uint8_t, N>& bytes) {
  OPENSSL_cleanse(bytes.data(), bytes.size());
}

}  // namespace quillmere
