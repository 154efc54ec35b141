// Where every control of the settings window goes, as a function of the DPI alone, so that
// the numbers are checked without a window and a DPI change lays it out the same way as
// the first opening does.
#pragma once

#include "app/main_layout.h"

namespace quillmere {

struct SettingsLayout {
  int clientWidth = 0, clientHeight = 0;
  Box siteLabel, siteEdit;
  Box userLabel, userEdit;
  Box passwordLabel, passwordEdit, eye;
  Box note;
  Box close;
};

// The client area, in logical pixels.
inline constexpr int SettingsClientWidth = 500;
inline constexpr int SettingsClientHeight = 360;
// How far from the main window's outer top-left corner the window opens, in logical pixels.
inline constexpr int SettingsOffsetX = 40;
inline constexpr int SettingsOffsetY = 60;

SettingsLayout layoutSettingsWindow(int dpi);

}  // namespace quillmere
