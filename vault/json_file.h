// Reading and writing the small JSON documents of the vault and of the program's own folder.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quillmere {

using Json = nlohmann::json;

// Parses one complete JSON document. Anything that is not exactly one value (a parse error,
// text after the value, nesting deeper than JsonNestingLimit) gives a discarded value: check
// with is_discarded().
Json parseJson(const std::string& text);

// Parses the first complete JSON value of the text and ignores whatever follows it, the way
// a stream extraction reads one value. A parse error, or nesting deeper than JsonNestingLimit,
// gives a discarded value.
Json parseFirstJsonValue(const std::string& text);

// Reads the file and parses it with parseFirstJsonValue; a file that cannot be read gives a
// discarded value.
Json readJsonFile(const std::string& path);

// Serialises with the given indent (negative: compact), members in key order, non-ASCII
// text as raw UTF-8. Never throws: text that is not valid UTF-8 (which only a path from the
// file system can bring in) has its bad bytes replaced by U+FFFD.
std::string jsonText(const Json& value, int indent);

}  // namespace quillmere
