// Shared pieces of the fuzz harnesses: the input as text, and a data root of their own for
// the readers that take their document from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "../typed_json.h"

namespace quillmere::fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Points LOCALAPPDATA and XDG_CONFIG_HOME at a new folder in memory (below /dev/shm when it
// exists) for the rest of the run, removed at exit, and gives the data root below it. Call
// once, from LLVMFuzzerInitialize.
std::string useTemporaryDataRoot();

// Replaces the file with the bytes, creating its folder first; aborts when it cannot, since
// every later run would then test nothing.
void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size);


// The typed text of a document (tests/typed_json.h).
using test::typedJsonText;

}  // namespace quillmere::fuzz

// A property every input must keep; a broken one is a finding like a crash.
#define QUILLMERE_FUZZ_CHECK(condition)                                                     \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
