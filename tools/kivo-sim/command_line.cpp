/*
 * Walks a list of command-line arguments and turns their text into counters and durations. The
 * reader functions share one position, ArgReader::next, which take moves forward while atEnd and
 * peek only look at it. The parsers report bad text by returning false, and the counter parsers
 * may already have written to their output by then.
 */
#include "tools/kivo-sim/command_line.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quillmere::kivosim {

bool atEnd(const ArgReader& reader) {
  return reader.next >= reader.args.size();
}

// At the end this refers to a static empty string, which looks the same as an empty argument;
// atEnd tells them apart.
const std::string& peek(const ArgReader& reader) {
  static const std::string none;
  return atEnd(reader) ? none : reader.args[reader.next];
}

std::string take(ArgReader& reader) {
  if (atEnd(reader)) return {};
  return reader.args[reader.next++];
}

bool takeValue(ArgReader& reader, const std::string& flag, std::string& value, std::string& error) {
  if (atEnd(reader)) {
    error = flag + " needs a value";
    return false;
  }
  value = take(reader);
  return true;
}

// The whole text must be one number: 12x stops before the end, and 4294967296 does not fit in 32
// bits.
bool parseCounter(std::string_view text, std::uint32_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool parseCounters(std::string_view text, std::array<std::uint32_t, 6>& counters) {
  std::size_t slot = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    // The slot check comes first, so a seventh number is refused before it is written past the
    // array. In "1,2,3,4,5," the text after the last comma is empty and fails.
    if (slot == counters.size() || !parseCounter(text.substr(0, comma), counters[slot])) {
      return false;
    }
    ++slot;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return slot == counters.size();
}

bool parseDuration(std::string_view text, std::chrono::milliseconds& duration) {
  double scale = 0;
  // The ms ending is tried first because 10ms also ends in s. A fraction is allowed: 1.5s becomes
  // 1500 milliseconds.
  if (text.ends_with("ms")) {
    scale = 1;
    text.remove_suffix(2);
  } else if (text.ends_with("s")) {
    scale = 1000;
    text.remove_suffix(1);
  } else {
    return false;
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  double number = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, number, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end) return false;
  // A day is far beyond any use and keeps the conversion below in range.
  const double millis = std::round(number * scale);
  if (!(millis >= 0 && millis <= 86'400'000.0)) return false;
  duration = std::chrono::milliseconds(static_cast<std::int64_t>(millis));
  return true;
}

}  // namespace quillmere::kivosim
