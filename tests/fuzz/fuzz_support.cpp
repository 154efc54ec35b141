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
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  temporaryBase() = pattern;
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
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

namespace {

void appendTypedJson(const nlohmann::json& value, std::string& out) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::object:
      out += '{';
      for (const auto& [key, member] : value.items()) {
        out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += ':';
        appendTypedJson(member, out);
        out += ',';
      }
      out += '}';
      return;
    case Type::array:
      out += '[';
      for (const auto& element : value) {
        appendTypedJson(element, out);
        out += ',';
      }
      out += ']';
      return;
    case Type::discarded:
      out += "(fails)";
      return;
    default:
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      if (value.is_number_unsigned()) out += 'u';
      if (value.is_number_integer() && !value.is_number_unsigned()) out += 'i';
      if (value.is_number_float()) out += 'f';
  }
}

}  // namespace

std::string typedJsonText(const nlohmann::json& value) {
  std::string out;
  appendTypedJson(value, out);
  return out;
}

}  // namespace quillmere::fuzz
