/*
 * Turns a JSON document into one string that can be compared, walking it depth first and appending
 * to a single buffer, and parses text so that a JSON parse failure comes back as a discarded value
 * instead of an exception.
 */
#include "typed_json.h"

#include <sstream>

namespace quillmere::test {

namespace {

// A comma follows every member and element, the last included, so [1,-2] becomes "[1u,-2i,]": text
// for comparing, not for parsing again.
void appendTypedJson(const nlohmann::json& value, std::string& out) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::object: {
      out += '{';
      for (const auto& [key, member] : value.items()) {
        // With the replace handler, invalid UTF-8 in a key doesn't make dump throw.
        out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += ':';
        appendTypedJson(member, out);
        out += ',';
      }
      out += '}';
      return;
    }
    case Type::array:
      out += '[';
      for (const auto& element : value) {
        appendTypedJson(element, out);
        out += ',';
      }
      out += ']';
      return;
    case Type::discarded:
      out += "(fails)";
      return;
    default:
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      if (value.is_number_unsigned()) out += 'u';
      // is_number_integer() is true for unsigned numbers too, so they are excluded here or 1 would
      // end in "ui".
      if (value.is_number_integer() && !value.is_number_unsigned()) out += 'i';
      if (value.is_number_float()) out += 'f';
  }
}

}  // namespace

std::string typedJsonText(const nlohmann::json& value) {
  std::string out;
  appendTypedJson(value, out);
  return out;
}

nlohmann::json plainParse(const std::string& text, bool wholeText) {
  using Json = nlohmann::json;
  if (wholeText) return Json::parse(text, nullptr, /*allow_exceptions=*/false);
  std::istringstream in(text);
  Json value;
  try {
    in >> value;
  } catch (const Json::exception&) {  // a parse error, or a number out of range
    return Json(Json::value_t::discarded);
  }
  return value;
}

}  // namespace quillmere::test
