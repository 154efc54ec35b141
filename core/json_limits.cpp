#include "core/json_limits.h"

namespace quillmere {

namespace {

using Json = nlohmann::json;

// The DOM builder that Json::parse uses, with a depth count in front of it: refusing the
// start of a container that is too deep makes sax_parse itself fail, so the parse ends at
// that byte and the partial document is discarded (its destruction is iterative).
class LimitedBuilder {
 public:
  explicit LimitedBuilder(Json& result) : dom_(result, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool key(Json::string_t& value) { return dom_.key(value); }

  bool start_object(std::size_t size) { return enter() && dom_.start_object(size); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return enter() && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

  bool errored() const { return dom_.is_errored(); }

 private:
  bool enter() { return ++depth_ <= JsonNestingLimit; }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t depth_ = 0;
};

}  // namespace

Json parseJsonLimited(const std::string& text, bool wholeText) {
  Json result;
  LimitedBuilder builder(result);
  if (!Json::sax_parse(text, &builder, Json::input_format_t::json, wholeText) || builder.errored())
    return Json(Json::value_t::discarded);
  return result;
}

}  // namespace quillmere
