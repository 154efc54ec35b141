// Parsing JSON from outside the program with a bound on its nesting, so that nothing that
// later copies, compares or writes the document can run out of stack on it.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace quillmere {

// Deeper than any document the program reads or writes ever gets, far below what a 1 MB
// stack survives in the recursive copy, comparison and dump of a document.
inline constexpr std::size_t JsonNestingLimit = 64;

// Parses the text like nlohmann's DOM parser without exceptions, but fails when objects and
// arrays nest more than JsonNestingLimit deep. With wholeText, text after the value is a
// failure; without it, parsing stops after the first complete value. A failure gives a
// discarded value.
nlohmann::json parseJsonLimited(const std::string& text, bool wholeText);

}  // namespace quillmere
