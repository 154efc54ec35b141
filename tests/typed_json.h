// A JSON document as text with the kind of every number in it, for the tests and the fuzz
// harnesses that compare two readers of the same text.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quillmere::test {

// 1u, -1i, 1.0f: two documents that dump alike but hold other types differ; "(fails)" for a
// discarded value. Recursive: for documents within the nesting limit.
std::string typedJsonText(const nlohmann::json& value);

// nlohmann's own parser without a limit, the reference the limited parse is held to: the whole
// text as Json::parse reads it, the first value as a stream extraction reads it.
nlohmann::json plainParse(const std::string& text, bool wholeText);

}  // namespace quillmere::test
