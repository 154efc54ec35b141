// The nesting limit against nlohmann's own parser, which has none: in both modes a text reads
// as that parser reads it (Json::parse for a whole text, a stream extraction for the first
// value) when the document it gives nests within the limit, and fails when it nests deeper.
#include <sstream>
#include <vector>

#include "core/json_file.h"
#include "core/json_limits.h"
#include "fuzz_support.h"

using namespace quillmere;

namespace {

using test::plainParse;

// How deep objects and arrays nest in the document, without recursion: the plain parser's
// documents may nest as deep as the input is long.
std::size_t nesting(const Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [next, depth] = pending.back();
    pending.pop_back();
    if (!next->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const Json& inner : *next) pending.emplace_back(&inner, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::text(data, size);
  for (const bool wholeText : {true, false}) {
    const Json limited = parseJsonLimited(text, wholeText);
    const Json plain = plainParse(text, wholeText);
    if (plain.is_discarded() || nesting(plain) > JsonNestingLimit) {
      QUILLMERE_FUZZ_CHECK(limited.is_discarded());
    } else {
      QUILLMERE_FUZZ_CHECK(fuzz::typedJsonText(limited) == fuzz::typedJsonText(plain));
    }
  }
  return 0;
}
