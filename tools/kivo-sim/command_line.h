// Reading kivo-sim's arguments: a cursor over the words after the command, and the value
// forms the commands share (counters, durations).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::kivosim {

struct ArgReader {
  std::vector<std::string> args;
  std::size_t next = 0;
};

bool atEnd(const ArgReader& reader);
// The next word, without taking it; empty at the end.
const std::string& peek(const ArgReader& reader);
std::string take(ArgReader& reader);

// Takes the value that must follow flag. False with error set when the arguments end first.
bool takeValue(ArgReader& reader, const std::string& flag, std::string& value, std::string& error);

// A decimal number without sign that fits in 32 bits.
bool parseCounter(std::string_view text, std::uint32_t& value);

// Six counters separated by commas, as "recv" holds them: "0,4,0,0,0,9".
bool parseCounters(std::string_view text, std::array<std::uint32_t, 6>& counters);

// A number followed by "ms" or "s" ("50ms", "1.5s", "0s"). The unit is required so that a
// bare number can never be read in the wrong one.
bool parseDuration(std::string_view text, std::chrono::milliseconds& duration);

}  // namespace quillmere::kivosim
