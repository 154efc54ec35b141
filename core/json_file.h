// Reading and writing the small JSON documents of the vault and of the program's own folder.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/secret_memory.h"

namespace quillmere {

using Json = nlohmann::json;

// A document that holds a secret (a request body with the site password, a wallet file with
// its mnemonic): every string, member and value lives in memory that is wiped when released,
// and its text comes out as a SecretString.
using SecretJson = nlohmann::basic_json<std::map, std::vector, SecretString, bool, std::int64_t,
                                        std::uint64_t, double, WipingAllocator>;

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
SecretString secretJsonText(const SecretJson& value, int indent);

}  // namespace quillmere
