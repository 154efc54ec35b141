// Replacing a file that another process holds open, the way Kivo holds its wallet files:
// Windows refuses the replace while the other handle lives, so the write must wait for it,
// or rewrite in place for the files Kivo rewrites in place, or fail leaving the old file.
// And writers of one file at the same time, each with a temporary file of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The names in the folder that end in ".tmp": temporary files left behind.
std::vector<std::string> temporaryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(pathOf(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::u8string name = it->path().filename().u8string();
    if (name.ends_with(u8".tmp")) names.emplace_back(name.begin(), name.end());
  }
  return names;
}

class HeldFileTest : public test::TempDataRoot {
 protected:
  void SetUp() override {
    TempDataRoot::SetUp();
    target_ = base() + "/wallet.json";
    writeText(target_, OldText);
  }
  void TearDown() override {
    if (holder_.pid > 0) {
      test::killProcess(holder_);
      test::waitProcess(holder_);
    }
    TempDataRoot::TearDown();
  }

  // Another process opens the target the way Kivo does and keeps it open for that long;
  // returns once the file is open.
  void holdTarget(const std::string& duration) {
    holder_ = test::startProcess({QUILLMERE_KIVO_SIM, "hold", target_, duration}, true);
    ASSERT_GT(holder_.pid, 0);
    std::string line;
    ASSERT_TRUE(test::readLine(holder_, line));
    ASSERT_EQ(line, "held");
  }

  // Whether this system lets a file held open by another process be replaced at all (POSIX
  // does); asked of the standard library, not of the code under test.
  bool systemReplacesHeldFiles() {
    const std::string probe = base() + "/probe";
    writeText(probe, OldText);
    std::error_code ec;
    std::filesystem::rename(pathOf(probe), pathOf(target_), ec);
    if (!ec) return true;
    std::filesystem::remove(pathOf(probe), ec);
    return false;
  }

  static constexpr const char* OldText = "{\n  \"old\": \"a longer text than the new one\"\n}\n";
  std::string target_;
  test::ChildProcess holder_;
};

TEST_F(HeldFileTest, AReplaceWaitsForAHolderThatLetsGoSoon) {
  ASSERT_NO_FATAL_FAILURE(holdTarget("300ms"));
  EXPECT_TRUE(platform::writeFileAtomic(target_, "new", {}));
  EXPECT_EQ(readText(target_), "new");
  EXPECT_EQ(temporaryFilesIn(base()), std::vector<std::string>{});
  std::string line;
  EXPECT_TRUE(test::readLine(holder_, line));
  EXPECT_EQ(line, "released");
  EXPECT_EQ(test::waitProcess(holder_), 0);
}

// The holder outlasts the retry: only a file flagged for it is rewritten in place, and then
// whole (cut to the new, shorter length); any other keeps its old bytes and loses no temp file.
TEST_F(HeldFileTest, AHolderThatStaysGetsAnInPlaceRewriteOnlyWhereFlagged) {
  ASSERT_NO_FATAL_FAILURE(holdTarget("4s"));
  if (systemReplacesHeldFiles()) GTEST_SKIP() << "this system replaces a file held open";

  EXPECT_FALSE(platform::writeFileAtomic(target_, "{}\n", {.text = true}));
  EXPECT_EQ(readText(target_), OldText);
  EXPECT_EQ(temporaryFilesIn(base()), std::vector<std::string>{});

  EXPECT_TRUE(platform::writeFileAtomic(target_, "{}\n", {.text = true, .inPlaceFallback = true}));
  EXPECT_EQ(test::withUnixLineEnds(readText(target_)), "{}\n");
  EXPECT_EQ(temporaryFilesIn(base()), std::vector<std::string>{});
}

// The fallback is for a held file only: a replace refused for another reason (the target is a
// folder) writes nothing anywhere.
TEST_F(HeldFileTest, TheFallbackNeverWritesWhereTheReplaceFailedForAnotherReason) {
  const std::string folder = base() + "/a-folder";
  test::makeFolders(folder + "/inside");
  EXPECT_FALSE(platform::writeFileAtomic(folder, "new", {.inPlaceFallback = true}));
  EXPECT_EQ(platform::pathKind(folder), platform::PathKind::Folder);
  EXPECT_TRUE(exists(folder + "/inside"));
  EXPECT_EQ(temporaryFilesIn(base()), std::vector<std::string>{});
}

// Two writers of one file at once (two threads here; the program and Kivo, or two jobs): each
// write replaces the file whole, none fails or is cut short by the other's temporary file,
// and none is left behind. A reader meanwhile only ever sees one writer's bytes whole.
TEST_F(HeldFileTest, WritersOfOneFileAtOnceEachReplaceItWhole) {
  constexpr int Writers = 3;
  constexpr int Writes = 30;
  std::vector<std::string> texts;
  for (int w = 0; w < Writers; ++w)
    texts.push_back(std::string(48 * 1024, static_cast<char>('a' + w)));
  std::atomic<int> failed{0};
  std::atomic<int> torn{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      std::string bytes;
      if (platform::readFile(target_, bytes) && bytes != OldText &&
          std::find(texts.begin(), texts.end(), bytes) == texts.end())
        ++torn;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < Writers; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < Writes; ++i)
        if (!platform::writeFileAtomic(target_, texts[w], {})) ++failed;
    });
  for (std::thread& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_NE(std::find(texts.begin(), texts.end(), readText(target_)), texts.end());
  EXPECT_EQ(temporaryFilesIn(base()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmere
