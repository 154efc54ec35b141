// Hex text of byte strings: the form keys and hashes take in wallet files and replies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

using Bytes = std::vector<std::uint8_t>;

// Two lower-case digits per byte, no separators.
std::string hexEncode(std::span<const std::uint8_t> bytes);

// Accepts both cases. An odd length or any character that is not a hex digit gives an empty
// result, and so does empty input: callers tell success by the length they expect.
Bytes hexDecode(std::string_view text);

// The value of one hex digit of either case, -1 for any other byte.
int hexDigitValue(char c);

}  // namespace quillmere
