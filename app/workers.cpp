#include "app/workers.h"

#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace quillmere {

namespace {

// Never destroyed: workers still running when the process ends touch both.
std::atomic<int>& runningCount() {
  static std::atomic<int>& count = *new std::atomic<int>(0);
  return count;
}

// The texts posted and not yet taken. A message posted to a window that is then destroyed is
// dropped with the window's queue, so only this list still knows its text.
struct Mailbox {
  std::mutex mutex;
  bool closed = false;
  std::unordered_set<std::string*> pending;
};

Mailbox& mailbox() {
  static Mailbox& box = *new Mailbox;
  return box;
}

}  // namespace

bool startWorker(std::function<void()> body) {
  runningCount().fetch_add(1);
  try {
    std::thread([body = std::move(body)] {
      body();
      runningCount().fetch_sub(1);
    }).detach();
    return true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  runningCount().fetch_sub(1);
  return false;
}

bool workersRunning() {
  return runningCount().load() > 0;
}

void postText(HWND window, UINT message, std::string text, WPARAM value) {
  auto owned = std::make_unique<std::string>(std::move(text));
  Mailbox& box = mailbox();
  std::lock_guard lock(box.mutex);
  if (box.closed) return;
  // Posting never waits on the window thread, so it may happen under the list's lock; the
  // handler cannot take the text before it is listed.
  if (!PostMessageW(window, message, value, reinterpret_cast<LPARAM>(owned.get()))) return;
  box.pending.insert(owned.release());
}

std::unique_ptr<std::string> takePostedText(LPARAM parameter) {
  auto* text = reinterpret_cast<std::string*>(parameter);
  if (!text) return nullptr;
  Mailbox& box = mailbox();
  std::lock_guard lock(box.mutex);
  // A text that is not listed was never posted by postText, or was freed already.
  if (box.pending.erase(text) == 0) return nullptr;
  return std::unique_ptr<std::string>(text);
}

void closeMailbox() {
  Mailbox& box = mailbox();
  std::lock_guard lock(box.mutex);
  box.closed = true;
  for (std::string* text : box.pending) delete text;
  box.pending.clear();
}

}  // namespace quillmere
