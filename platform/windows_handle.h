// A Win32 handle closed on every path out of a function; not part of platform.h.
#pragma once

#include <windows.h>

namespace quillmere::platform::windows {

struct Handle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE h) : handle(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  bool close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(handle) != 0;
    handle = INVALID_HANDLE_VALUE;
    return ok;
  }
};

}  // namespace quillmere::platform::windows
