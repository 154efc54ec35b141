// Memory for secrets (the mnemonic, the site password, anything made of them) that is
// overwritten before it is given back. The allocator wipes every block it releases, so the
// copies a string leaves behind when it grows, and the buffers of every container built on
// it, are wiped as well; OPENSSL_cleanse is used because a plain memset of memory about to be
// freed may be optimised away.
//
// A string keeps up to 15 bytes inside the object itself: an object that lives in freed
// memory of its own (a member of a struct on the heap) must be wiped with wipeSecret.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/crypto.h>

namespace quillmere {

template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept {
    OPENSSL_cleanse(block, n * sizeof(T));
    ::operator delete(block);
  }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
using SecretWideString =
    std::basic_string<wchar_t, std::char_traits<wchar_t>, WipingAllocator<wchar_t>>;
template <class T>
using SecretVector = std::vector<T, WipingAllocator<T>>;

// Overwrites the whole buffer, the bytes past the end that an earlier, longer value used
// and a short value kept inside the object included, then empties the string.
template <class Char, class Allocator>
void wipeSecret(std::basic_string<Char, std::char_traits<Char>, Allocator>& text) {
  OPENSSL_cleanse(text.data(), text.capacity() * sizeof(Char));
  text.clear();
}

}  // namespace quillmere
