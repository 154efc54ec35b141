// ASCII text routines shared by every layer: the settings, the site address and the requests.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Removes leading and trailing space, tab, line feed, vertical tab, form feed and carriage
// return; inner white space stays. Bytes of 0x80 and above are never white space, so the
// bytes of a UTF-8 character are never cut.
std::string trimSpaces(std::string_view text);

}  // namespace quillmere
