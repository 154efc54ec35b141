#include "core/ascii_text.h"

namespace quillmere {

namespace {

// The C locale's white space, tested on the byte itself: std::isspace on a plain char is
// undefined for bytes above 0x7F and may count some of them as space in other locales.
bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string trimSpaces(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isCSpace(text[begin])) ++begin;
  while (end > begin && isCSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace quillmere
