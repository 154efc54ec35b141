#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillmere::test {

namespace fs = std::filesystem;

void TempDataRoot::SetUp() {
  const char* old = std::getenv("LOCALAPPDATA");
  hadLocalAppData_ = old != nullptr;
  if (old) savedLocalAppData_ = old;
  std::string pattern = (fs::temp_directory_path() / "quillmere-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  base_ = pattern;
  setenv("LOCALAPPDATA", base_.c_str(), 1);
}

void TempDataRoot::TearDown() {
  if (hadLocalAppData_)
    setenv("LOCALAPPDATA", savedLocalAppData_.c_str(), 1);
  else
    unsetenv("LOCALAPPDATA");
  std::error_code ignored;
  fs::remove_all(base_, ignored);
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

void makeFolders(const std::string& path) { fs::create_directories(path); }

}  // namespace quillmere::test
