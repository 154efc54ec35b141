// The system clock, the same on every OS: the standard library's, which reads the system
// time (GetSystemTimePreciseAsFileTime on Windows, clock_gettime on POSIX).
#include <chrono>

#include "platform/platform.h"

namespace quillmere::platform {

std::int64_t unixTimeMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t unixTimeSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace quillmere::platform
