// Recording of checks: every failure is printed at once with what was expected and seen.
#include <cstdio>

#include "driver.h"

namespace gui {
namespace {
int failureCount = 0;
}

void fail(const std::string& what) {
  ++failureCount;
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(stdout);
}

bool check(bool ok, const std::string& what) {
  if (!ok) fail(what);
  return ok;
}

bool checkEqual(const std::string& got, const std::string& want, const std::string& what) {
  if (got == want) return true;
  fail(what + ": got \"" + got + "\", want \"" + want + "\"");
  return false;
}

bool checkEqual(long got, long want, const std::string& what) {
  if (got == want) return true;
  fail(what + ": got " + std::to_string(got) + ", want " + std::to_string(want));
  return false;
}

int failures() { return failureCount; }

void note(const std::string& what) {
  std::printf("%s\n", what.c_str());
  std::fflush(stdout);
}

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace gui
