// A stand-in Kivo for the launcher tests, placed as Kivo (Kivo.exe) where the launcher looks.
// It notes which copy was started and in which working folder: one line "<label> <folder>"
// to the file named by QUILLMERE_FAKE_KIVO_RECORD, written beside it and renamed into place
// so that the test never reads half of it. The label is the text of "label.txt" beside the
// program.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

fs::path pathOf(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

int main() {
  const char* record = std::getenv("QUILLMERE_FAKE_KIVO_RECORD");
  if (record == nullptr || *record == '\0') return 2;
  std::ifstream labelFile(pathOf(quillmere::platform::programFolder() + "/label.txt"));
  const std::string label((std::istreambuf_iterator<char>(labelFile)),
                          std::istreambuf_iterator<char>());
  std::error_code ec;
  const std::string folder = utf8(fs::current_path(ec));
  const fs::path temporary = pathOf(std::string(record) + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << label << ' ' << folder << '\n';
    if (!out.flush()) return 1;
  }
  fs::rename(temporary, pathOf(record), ec);
  return ec ? 1 : 0;
}
