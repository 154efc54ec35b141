#include "vault/json_file.h"

#include "platform/platform.h"

namespace quillmere {

Json parseJson(const std::string& text) { return Json::parse(text, nullptr, false); }

Json parseFirstJsonValue(const std::string& text) {
  // A non-strict SAX parse stops after the first complete value; the DOM builder is the one
  // Json::parse itself uses, told not to throw.
  Json result;
  nlohmann::detail::json_sax_dom_parser<Json> builder(result, false);
  if (!Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/false) ||
      builder.is_errored())
    return Json(Json::value_t::discarded);
  return result;
}

Json readJsonFile(const std::string& path) {
  std::string text;
  if (!platform::readFile(path, text)) return Json(Json::value_t::discarded);
  return parseFirstJsonValue(text);
}

std::string jsonText(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillmere
