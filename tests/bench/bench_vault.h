// The benchmarks' own vaults: a fresh temporary folder as LOCALAPPDATA for the life of a
// set-up, and writing the vault's files into it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillmere::bench {

// Points LOCALAPPDATA at a new empty temporary folder, which goes with the object. Without
// one the benchmark is skipped with "no temporary folder" and ok() is false.
class TempLocalAppData {
 public:
  explicit TempLocalAppData(benchmark::State& state) {
    base_ = (std::filesystem::temp_directory_path() / "quillmere-bench-XXXXXX").string();
    if (!mkdtemp(base_.data())) {
      state.SkipWithError("no temporary folder");
      base_.clear();
      return;
    }
    setenv("LOCALAPPDATA", base_.c_str(), 1);
  }
  ~TempLocalAppData() {
    std::error_code ignored;
    if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
  }
  TempLocalAppData(const TempLocalAppData&) = delete;
  TempLocalAppData& operator=(const TempLocalAppData&) = delete;
  bool ok() const { return !base_.empty(); }

 private:
  std::string base_;
};

// Writes text to path, making its folders first.
inline void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace quillmere::bench
