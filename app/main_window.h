// The main window: its class, its controls and a window procedure that hands each message to
// a small handler.
#pragma once

#include "app/win_shell.h"

namespace quillmere {

// Registers "OrbisdaleQuillmereShell" with the program's icons. False on failure.
bool registerMainWindowClass();

// Creates and shows the main window at the system's default position, sized for the start-up
// client area at currentDpi. Null on failure.
HWND createMainWindow(int showCommand);

}  // namespace quillmere
