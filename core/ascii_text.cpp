/*
 * Classifies, folds and trims text byte by byte with explicit ASCII comparisons. Both trimming
 * functions share one template and differ only in the predicate they hand it, which decides
 * whether a vertical tab or form feed is cut.
 */
#include "core/ascii_text.h"

#include <algorithm>

namespace quillmere {

char toLowerAscii(char c) {
  // The range test holds whether char is signed or not: a byte of 0x80 or above is either negative
  // or past 'Z', so it is returned unchanged.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = toLowerAscii(c);
  return lower;
}

std::string toUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isBlankOrLineEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

namespace {

template <class IsSpace>
std::string trimmed(std::string_view text, IsSpace isSpace) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  // For text that is all white space begin has reached end, so this is an empty string.
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string trimSpaces(std::string_view text) {
  return trimmed(text, isAsciiSpace);
}

std::string trimAsciiSpace(std::string_view text) {
  return trimmed(text, isBlankOrLineEnd);
}

bool isBlankText(std::string_view text) {
  // An empty range satisfies all_of, which makes empty text blank.
  return std::all_of(text.begin(), text.end(), isBlankOrLineEnd);
}

}  // namespace quillmere
