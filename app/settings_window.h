// The settings window: site, WordPress user and application password. Window thread only.
#pragma once

#include "app/win_shell.h"

namespace quillmere {

void openSettingsWindow();

// Copies the open window's fields into the site settings; nothing when it is closed. An empty
// password field keeps the stored password.
void takeSettingsFields();

// The DPI the settings window is laid out for; it follows its own monitor, not the main
// window's, and has fonts of its own for it.
int settingsWindowDpi();

}  // namespace quillmere
