/*
 * Turns the wide text of controls into trimmed UTF-8; the password is trimmed in place because
 * trimSpaces would copy it into an ordinary std::string.
 */
#include "app/wide_text.h"

#include "core/ascii_text.h"
#include "platform/utf8_wide.h"

namespace quillmere {

SecretString passwordOfControlText(std::wstring_view text) {
  SecretString pass = platform::secretWideToUtf8(text);
  std::size_t end = pass.size();
  while (end > 0 && isAsciiSpace(pass[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && isAsciiSpace(pass[begin])) ++begin;
  // The tail goes first: erasing the front would shift the text and make end wrong.
  pass.resize(end);
  pass.erase(0, begin);
  std::erase(pass, ' ');
  return pass;
}

std::string controlTextOf(std::wstring_view text) {
  return trimSpaces(platform::wideToUtf8(text));
}

}  // namespace quillmere
