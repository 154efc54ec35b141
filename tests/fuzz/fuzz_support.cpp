/*
 * Gives a fuzz run a temporary folder for its data root and writes inputs to files, aborting when
 * either fails.
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "vault/data_root.h"

namespace quillmere::fuzz {

namespace fs = std::filesystem;

namespace {

std::string& temporaryBase() {
  static std::string base;
  return base;
}

void removeTemporaryBase() {
  std::error_code ignored;
  if (!temporaryBase().empty()) fs::remove_all(temporaryBase(), ignored);
}

}  // namespace

std::string useTemporaryDataRoot() {
  const fs::path parent =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (parent / "quillmere-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  temporaryBase() = pattern;
  // Registered after temporaryBase() first ran, so at exit the handler runs before that static
  // string is destroyed.
  std::atexit(removeTemporaryBase);
  setenv("LOCALAPPDATA", pattern.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  return dataRoot();
}

void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a write that fails only then still shows in the check below.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}


}  // namespace quillmere::fuzz
