#include "core/json_limits.h"

#include <array>
#include <cstring>
#include <string_view>

namespace quillmere {

namespace {

using Json = nlohmann::json;

// What the nesting scan looks at outside strings; every other byte is passed over.
enum ByteClass : unsigned char { Other, Open, Close, Quote };

constexpr std::array<unsigned char, 256> ByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  classes['['] = Open;
  classes['{'] = Open;
  classes[']'] = Close;
  classes['}'] = Close;
  classes['"'] = Quote;
  return classes;
}();

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Past the quote that closes the string whose contents start at p: a quote counts when an
// even number of backslashes stands before it (each backslash takes the byte after it, as in
// every escape but \u, whose four hex digits are neither). Null when the text ends first.
const char* pastString(const char* p, const char* end) {
  for (;;) {
    const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
    if (!quote) return nullptr;
    const char* run = quote;
    while (run > p && run[-1] == '\\') --run;
    if ((quote - run) % 2 == 0) return quote + 1;
    p = quote + 1;
  }
}

// How the first value of a text ends, for a value that starts with a bracket.
struct ContainerEnd {
  bool tooDeep = false;
  // Just past the bracket that closes it; npos when the text ends with it still open.
  std::size_t end = std::string_view::npos;
};

// Counts the depth of brackets outside strings from the opening bracket at start until it is
// back to nothing. On a text that nlohmann's parser reads without an error up to some byte,
// this sees the same strings and the same containers as the parser up to that byte: so it
// finds the same end for a value the parser takes, and the same depth for every container the
// parser opens. Where the two see things differently, the parser has already failed.
ContainerEnd scanContainer(std::string_view text, std::size_t start) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + start;
  std::size_t depth = 0;
  while (p != end) {
    switch (ByteClasses[static_cast<unsigned char>(*p++)]) {
      case Open:
        if (++depth > JsonNestingLimit) return {.tooDeep = true};
        break;
      case Close:
        if (--depth == 0) return {.end = static_cast<std::size_t>(p - begin)};
        break;
      case Quote:
        p = pastString(p, end);
        if (!p) return {};
        break;
      default:
        break;
    }
  }
  return {};
}

// Just past the number token that nlohmann's lexer reads at start, which ends before the first
// byte that cannot continue it ("01" is the number 0); npos when the lexer refuses the token.
std::size_t numberEnd(std::string_view text, std::size_t start) {
  std::size_t pos = start;
  const auto digits = [&] {
    const std::size_t first = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos > first;
  };
  if (text[pos] == '-') ++pos;
  if (pos < text.size() && text[pos] == '0') {
    ++pos;
  } else if (!digits()) {
    return std::string_view::npos;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!digits()) return std::string_view::npos;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (!digits()) return std::string_view::npos;
  }
  return pos;
}

// Just past the first value of the text as nlohmann's lexer and parser would read it, for a
// value that is not a container; npos when it cannot tell, and the parser then has the whole
// text (on which it fails just as it would on the first value).
std::size_t scalarEnd(std::string_view text, std::size_t start) {
  const char first = text[start];
  if (first == '"') {
    const char* past = pastString(text.data() + start + 1, text.data() + text.size());
    return past ? static_cast<std::size_t>(past - text.data()) : std::string_view::npos;
  }
  if (first == '-' || isDigit(first)) return numberEnd(text, start);
  // The lexer compares a literal byte by byte and never reads past its last letter.
  const std::size_t length = first == 't' || first == 'n' ? 4 : first == 'f' ? 5 : 0;
  if (length == 0 || text.size() - start < length) return std::string_view::npos;
  return start + length;
}

Json parseText(std::string_view text) {
  return Json::parse(text.data(), text.data() + text.size(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace

// nlohmann's parser itself has no nesting limit, so the text is scanned for nesting first
// (this costs a fraction of the parse), and then parsed as usual. Its lexer skips a byte order
// mark at the start and takes a NUL byte outside strings for the end of the input; comments
// are not allowed. A whole text is the parser's strict mode; the first value alone is the
// text up to the end of that value, parsed the same way.
Json parseJsonLimited(const std::string& text, bool wholeText) {
  std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  std::size_t end = std::string::npos;
  if (start < text.size() && (text[start] == '[' || text[start] == '{')) {
    const ContainerEnd container = scanContainer(text, start);
    if (container.tooDeep) return Json(Json::value_t::discarded);
    end = container.end;
  } else if (!wholeText && start < text.size()) {
    end = scalarEnd(text, start);
  }
  if (wholeText || end == std::string::npos) return parseText(text);
  return parseText(std::string_view(text).substr(0, end));
}

}  // namespace quillmere
