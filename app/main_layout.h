// Where every control of the main window goes, as a function of the client width and the
// DPI alone, so that the numbers are checked without a window.
#pragma once

namespace quillmere {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool operator==(const Box&) const = default;
};

struct MainLayout {
  Box connect, unbind, settings;
  Box walletPanel;
  Box houseLabel, houseValue, addressLabel, addressValue;
  Box namePanel;
  Box nameLabel, nameEdit, nameHint, nameNote, keptLine;
  Box install, publish, remove;
  Box status;
  Box close;
  Box version;
};

// The client area the window starts with and the smallest outer size it may be dragged to,
// in logical pixels.
inline constexpr int StartClientWidth = 760;
inline constexpr int StartClientHeight = 600;
inline constexpr int MinTrackWidth = 680;
inline constexpr int MinTrackHeight = 600;

MainLayout layoutMainWindow(int clientWidth, int dpi);

// The painted texts of the header, in client pixels: the title, its underline (one row, from
// left to right) and the subtitle.
struct HeaderLayout {
  Box title;
  int underlineLeft = 0, underlineRight = 0, underlineY = 0;
  Box subtitle;
};

HeaderLayout layoutHeader(int clientWidth, int dpi);

}  // namespace quillmere
