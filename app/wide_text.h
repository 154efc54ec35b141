// The text of a window's controls, from the wide text Win32 gives (platform/utf8_wide.h
// converts; what is shown is shown even when it was not clean).
#pragma once

#include <string>
#include <string_view>

#include "platform/secret_memory.h"

namespace quillmere {

// What controlText gives for a control holding that text: UTF-8, trimmed.
std::string controlTextOf(std::wstring_view text);

// The same for the application password, in wiped memory; the password as typed (or pasted,
// in WordPress's groups of four) also loses every space inside it.
SecretString passwordOfControlText(std::wstring_view text);

}  // namespace quillmere
