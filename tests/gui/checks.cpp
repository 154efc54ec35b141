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

}  // namespace gui
