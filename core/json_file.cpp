/*
 * Wraps the depth-limited parser and nlohmann's serialiser for text and files. A failed parse
 * comes back as a discarded value or, for a shared file, as a state that tells whether rewriting
 * it could lose data.
 */
#include "core/json_file.h"

#include "core/ascii_text.h"
#include "core/json_limits.h"
#include "platform/platform.h"

namespace quillmere {

Json parseJson(const std::string& text) {
  return parseJsonLimited(text, /*wholeText=*/true);
}

Json parseFirstJsonValue(const std::string& text) {
  return parseJsonLimited(text, /*wholeText=*/false);
}

Json readJsonFile(const std::string& path) {
  std::string text;
  if (!platform::readFile(path, text)) return Json(Json::value_t::discarded);
  return parseFirstJsonValue(text);
}

SharedJsonFile readSharedJsonFile(const std::string& path, SharedJsonRules rules) {
  SharedJsonFile file;
  std::string text;
  if (!platform::readFile(path, text)) {
    // The state starts as Missing, so only a file that exists despite the failed read changes it.
    if (platform::pathExists(path)) file.state = SharedFileState::Unreadable;
    return file;
  }
  // Has to come before the parse, which fails on blank text and would leave the file Damaged.
  if (rules.blankIsEmpty && isBlankText(text)) {
    file.state = SharedFileState::Read;
    return file;
  }
  Json value = parseFirstJsonValue(text);
  // A discarded value is neither object nor array, so a parse error also ends as Damaged.
  if (value.is_object() || (rules.arrayToo && value.is_array())) {
    file.state = SharedFileState::Read;
    file.document = std::move(value);
  } else {
    file.state = SharedFileState::Damaged;
  }
  return file;
}

std::string jsonText(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

SecretString secretJsonText(const SecretJson& value, int indent) {
  return value.dump(indent, ' ', false, SecretJson::error_handler_t::replace);
}

}  // namespace quillmere
