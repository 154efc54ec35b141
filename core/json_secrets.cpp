#include "core/json_secrets.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/hex.h"
#include "core/json_limits.h"
#include "platform/platform.h"
#include "platform/utf8_wide.h"

namespace quillmere {

namespace {

// One pass over the text with an explicit stack of open containers, so that no nesting can
// recurse. Values that are not secret go into the document as nlohmann's own parser puts
// them there: each container is filled while it is open and goes into its parent (or becomes
// the result) when it closes; of members named twice the last one counts.
class Reader {
 public:
  Reader(std::string_view text, std::span<SecretMember> secrets, Json& result)
      : text_(text), secrets_(secrets), result_(result) {}

  bool read(bool wholeText) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    for (;;) {
      if (!value()) return false;
      // After a value: close what ends here, then either the next value or the end.
      for (;;) {
        if (open_.empty()) {
          if (!wholeText) return true;
          skipSpace();
          // nlohmann's lexer takes a NUL byte for the end of the input.
          return pos_ == text_.size() || text_[pos_] == '\0';
        }
        skipSpace();
        if (pos_ == text_.size()) return false;
        const char c = text_[pos_++];
        const bool inObject = open_.back().value.is_object();
        if (c == ',') {
          if (inObject && !key()) return false;
          break;
        }
        if (c != (inObject ? '}' : ']')) return false;
        close();
      }
    }
  }

 private:
  // An open container and, in an object, the name of the member whose value comes next.
  struct Open {
    Json value;
    std::string key;
  };

  // A complete value, into the innermost open container or as the result.
  void add(Json value) {
    if (open_.empty()) {
      result_ = std::move(value);
    } else if (Open& parent = open_.back(); parent.value.is_array()) {
      parent.value.get_ref<Json::array_t&>().push_back(std::move(value));
    } else {
      parent.value.get_ref<Json::object_t&>().insert_or_assign(std::move(parent.key),
                                                               std::move(value));
    }
  }

  void close() {
    Json value = std::move(open_.back().value);
    open_.pop_back();
    add(std::move(value));
  }

  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  // Reads one value. A container is only opened here: its members follow in read().
  bool value() {
    for (;;) {
      skipSpace();
      if (pos_ == text_.size()) return false;
      const char c = text_[pos_];
      if (SecretMember* secret = std::exchange(pendingSecret_, nullptr)) {
        if (c == '"') {
          if (!string(secret->value)) return false;
          secret->found = true;
          return true;
        }
        // Not a string: the member is an ordinary one after all, and any earlier string of
        // that name no longer counts.
        secret->found = false;
        wipeSecret(secret->value);
        open_.back().key = secret->name;
      }
      if (c == '{' || c == '[') {
        ++pos_;
        if (open_.size() == JsonNestingLimit) return false;
        const bool object = c == '{';
        open_.push_back({object ? Json::object() : Json::array(), {}});
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == (object ? '}' : ']')) {
          ++pos_;
          close();
          return true;
        }
        if (!object) continue;
        if (!key()) return false;
        continue;
      }
      return scalar();
    }
  }

  // A member's name and its ":"; the value follows.
  bool key() {
    skipSpace();
    if (pos_ == text_.size() || text_[pos_] != '"' || !string(scratch_)) return false;
    skipSpace();
    if (pos_ == text_.size() || text_[pos_] != ':') return false;
    ++pos_;
    if (open_.size() == 1) {
      for (SecretMember& secret : secrets_) {
        if (std::string_view(scratch_) == secret.name) {
          pendingSecret_ = &secret;
          return true;
        }
      }
    }
    open_.back().key = std::string_view(scratch_);
    return true;
  }

  bool scalar() {
    const char c = text_[pos_];
    if (c == '"') {
      if (!string(scratch_)) return false;
      add(std::string(scratch_));
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    for (const auto& [word, kind] :
         {std::pair{std::string_view("true"), 1}, std::pair{std::string_view("false"), 0},
          std::pair{std::string_view("null"), 2}}) {
      if (text_.substr(pos_).starts_with(word)) {
        pos_ += word.size();
        add(kind == 2 ? Json(nullptr) : Json(kind == 1));
        return true;
      }
    }
    return false;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  // The grammar of RFC 8259; integers that fit are integers (unsigned when not negative),
  // others and those with a fraction or exponent are doubles, as nlohmann reads them.
  bool number() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    if (pos_ == text_.size()) return false;
    if (text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    bool integer = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      integer = false;
      if (!digits()) return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      integer = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (integer) {
      if (*first == '-') {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last) {
          add(value);
          return true;
        }
      } else {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last) {
          add(value);
          return true;
        }
      }
    }
    // strtod, as nlohmann uses; the program never changes the C locale's decimal point.
    const std::string token(first, last);
    const double value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value)) return false;
    add(value);
    return true;
  }

  // A string token into out, its escapes decoded; the UTF-8 is checked as nlohmann checks it
  // (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
  bool string(SecretString& out) {
    out.clear();
    ++pos_;
    for (;;) {
      if (pos_ == text_.size()) return false;
      const auto byte = static_cast<unsigned char>(text_[pos_]);
      if (byte == '"') {
        ++pos_;
        return true;
      }
      if (byte == '\\') {
        if (!escape(out)) return false;
        continue;
      }
      if (byte < 0x20) return false;
      if (byte < 0x80) {
        out += static_cast<char>(byte);
        ++pos_;
        continue;
      }
      if (!utf8Sequence(out)) return false;
    }
  }

  bool utf8Sequence(SecretString& out) {
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    std::size_t extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead == 0xE0) {
      extra = 2, low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      extra = 2;
    } else if (lead == 0xED) {
      extra = 2, high = 0x9F;
    } else if (lead == 0xF0) {
      extra = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      extra = 3;
    } else if (lead == 0xF4) {
      extra = 3, high = 0x8F;
    } else {
      return false;
    }
    if (text_.size() - pos_ <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text_[pos_ + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    out.append(text_.data() + pos_, extra + 1);
    pos_ += extra + 1;
    return true;
  }

  bool hex4(char32_t& value) {
    if (text_.size() - pos_ < 4) return false;
    value = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = hexDigitValue(text_[pos_ + k]);
      if (digit < 0) return false;
      value = (value << 4) | static_cast<char32_t>(digit);
    }
    pos_ += 4;
    return true;
  }

  bool escape(SecretString& out) {
    ++pos_;
    if (pos_ == text_.size()) return false;
    const char c = text_[pos_++];
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    char32_t unit = 0;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t second = 0;
      if (!text_.substr(pos_).starts_with("\\u")) return false;
      pos_ += 2;
      if (!hex4(second) || second < 0xDC00 || second > 0xDFFF) return false;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
    }
    platform::appendUtf8(out, unit);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::span<SecretMember> secrets_;
  Json& result_;
  std::vector<Open> open_;
  // Every string is decoded here first, whether it turns out to be secret or not.
  SecretString scratch_;
  SecretMember* pendingSecret_ = nullptr;
};

}  // namespace

Json parseJsonWithSecrets(std::string_view text, std::span<SecretMember> secrets, bool wholeText) {
  for (SecretMember& secret : secrets) {
    secret.found = false;
    wipeSecret(secret.value);
  }
  Json result;
  Reader reader(text, secrets, result);
  if (reader.read(wholeText)) return result;
  for (SecretMember& secret : secrets) {
    secret.found = false;
    wipeSecret(secret.value);
  }
  return Json(Json::value_t::discarded);
}

Json readJsonFileWithSecrets(const std::string& path, std::span<SecretMember> secrets,
                             bool wholeText) {
  SecretString text;
  if (!platform::readFile(path, text)) {
    for (SecretMember& secret : secrets) {
      secret.found = false;
      wipeSecret(secret.value);
    }
    return Json(Json::value_t::discarded);
  }
  return parseJsonWithSecrets(text, secrets, wholeText);
}

}  // namespace quillmere
