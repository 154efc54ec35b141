// The settings window: site, WordPress user and application password. Window thread only.
#pragma once

#include "app/win_shell.h"

namespace quillmere {

void openSettingsWindow();

// Copies the open window's fields into the site settings; nothing when it is closed. An empty
// password field keeps the stored password.
void takeSettingsFields();

// After a DPI change of the main window: the open window takes the new fonts before the old
// ones are deleted.
void refontSettingsWindow();

}  // namespace quillmere
