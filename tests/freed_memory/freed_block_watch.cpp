/*
 * Replaces the process's free() and realloc() so that a block passes through inspect() before
 * glibc takes it back. inspect() searches it for the needles, records a finding while the watch is
 * armed, and wipes the block on a hit. The needle count doubles as the switch: at zero both hooks
 * go straight to glibc, so needles have to be set before arming for anything to be found. Findings
 * gather in a fixed table under findingsMutex, which arming empties and disarming turns into text.
 */
#include "freed_block_watch.h"

#include <execinfo.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

extern "C" {
// glibc's own entry points; calling free() by name from the hook would only call the hook again.
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

constexpr std::size_t Chunk = 8;
constexpr std::size_t MaxNeedles = 8;
constexpr std::size_t MaxNeedleBytes = 256;
constexpr std::size_t MaxFindings = 64;
constexpr int MaxFrames = 10;

// Fixed storage: the hook must not allocate.
struct Needle {
  char bytes[MaxNeedleBytes];
  std::size_t size = 0;
};
Needle needles[MaxNeedles];
std::atomic<std::size_t> needleCount{0};
std::atomic<bool> armed{false};

struct Finding {
  std::size_t needle;
  std::size_t blockSize;
  void* frames[MaxFrames];
  int frameCount;
};
Finding findings[MaxFindings];
std::size_t findingCount = 0;
std::size_t findingsLost = 0;
std::mutex findingsMutex;

// Set while this thread is inside inspect(), so that a free() made from there, by backtrace() for
// instance, is not inspected in turn.
thread_local bool inHook = false;

bool holds(const unsigned char* block, std::size_t size, const Needle& needle) {
  if (needle.size < Chunk) return memmem(block, size, needle.bytes, needle.size) != nullptr;
  // A 20-byte needle is tried at offsets 0 and 8; its last 4 bytes are not searched for alone.
  for (std::size_t at = 0; at + Chunk <= needle.size; at += Chunk) {
    if (memmem(block, size, needle.bytes + at, Chunk)) return true;
  }
  return false;
}

void inspect(void* block, std::size_t size) {
  const std::size_t count = needleCount.load(std::memory_order_acquire);
  if (count == 0 || inHook) return;
  inHook = true;
  auto* bytes = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < count; ++i) {
    if (!holds(bytes, size, needles[i])) continue;
    if (armed.load(std::memory_order_acquire)) {
      std::lock_guard lock(findingsMutex);
      if (findingCount < MaxFindings) {
        Finding& f = findings[findingCount++];
        f.needle = i;
        f.blockSize = size;
        f.frameCount = backtrace(f.frames, MaxFrames);
      } else {
        ++findingsLost;
      }
    }
    // The whole block is wiped, so the remaining needles need no search and a block gives at most
    // one finding, under the first needle that matched.
    std::memset(bytes, 0, size);
    break;
  }
  inHook = false;
}

}  // namespace

extern "C" void free(void* block) {
  if (block) inspect(block, malloc_usable_size(block));
  __libc_free(block);
}

// A block that realloc moves is given back inside glibc, past free(): it is moved here instead.
extern "C" void* realloc(void* block, std::size_t size) {
  if (!block || needleCount.load(std::memory_order_acquire) == 0)
    return __libc_realloc(block, size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  const std::size_t old = malloc_usable_size(block);
  if (size <= old) return block;
  void* moved = __libc_malloc(size);
  // As realloc requires, the old block stays valid and unchanged when no memory is left.
  if (!moved) return nullptr;
  std::memcpy(moved, block, old);
  free(block);
  return moved;
}

namespace quillmere::test {

void setFreedBlockNeedles(const std::vector<std::string>& list) {
  // The unwinder loads itself on first use, which allocates: not inside the hook.
  void* frames[2];
  backtrace(frames, 2);
  // Hooks that start from here on see no needles while the table is refilled; the release store at
  // the end publishes the new bytes together with their count.
  needleCount.store(0, std::memory_order_release);
  std::size_t n = 0;
  for (const std::string& text : list) {
    if (n == MaxNeedles || text.empty() || text.size() > MaxNeedleBytes) continue;
    std::memcpy(needles[n].bytes, text.data(), text.size());
    needles[n].size = text.size();
    ++n;
  }
  needleCount.store(n, std::memory_order_release);
}

void clearFreedBlockNeedles() {
  needleCount.store(0, std::memory_order_release);
}

void armFreedBlockWatch() {
  std::lock_guard lock(findingsMutex);
  findingCount = 0;
  findingsLost = 0;
  armed.store(true, std::memory_order_release);
}

std::vector<std::string> disarmFreedBlockWatch() {
  // Cleared before the lock is taken: the strings and the vector below free memory while the mutex
  // is held, and an armed hook with a hit would lock it a second time.
  armed.store(false, std::memory_order_release);
  std::vector<std::string> lines;
  std::lock_guard lock(findingsMutex);
  for (std::size_t i = 0; i < findingCount; ++i) {
    const Finding& f = findings[i];
    std::string line = "needle " + std::to_string(f.needle) + " in a freed block of " +
                       std::to_string(f.blockSize) + " bytes, freed at:";
    char** names = backtrace_symbols(f.frames, f.frameCount);
    // Frame 0 is the hook itself. When backtrace_symbols fails and gives null, the finding keeps
    // its first line only.
    for (int k = 1; names && k < f.frameCount; ++k) line += std::string("\n    ") + names[k];
    std::free(names);
    lines.push_back(line);
  }
  if (findingsLost) lines.push_back("and " + std::to_string(findingsLost) + " more");
  return lines;
}

std::string describeFindings(const std::vector<std::string>& findings) {
  std::string text = std::to_string(findings.size()) + " freed blocks held a needle";
  for (const std::string& line : findings) text += "\n" + line;
  return text;
}

}  // namespace quillmere::test
