// The program's colours and the two blends its painting is made of.
#pragma once

#include <cstdint>

namespace quillmere {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

constexpr Rgb rgbOf(std::uint32_t hex) {
  return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
          static_cast<std::uint8_t>(hex)};
}

namespace colour {
inline constexpr Rgb BackgroundTop = rgbOf(0xC6CAD8);
inline constexpr Rgb BackgroundBottom = rgbOf(0x24123E);
inline constexpr Rgb PanelFill = rgbOf(0x362658);
inline constexpr Rgb PanelBorder = rgbOf(0xC6BEDC);
inline constexpr Rgb EditText = rgbOf(0xF4F0FA);
inline constexpr Rgb EditBackground = rgbOf(0x181028);
inline constexpr Rgb Title = rgbOf(0x201036);  // also button text and caption text
inline constexpr Rgb Accent = rgbOf(0x5C3096);  // title underline, hot or pressed border
inline constexpr Rgb Subtitle = rgbOf(0x48306E);
inline constexpr Rgb Value = rgbOf(0xF4F0FA);
inline constexpr Rgb Kept = rgbOf(0xD6CEEC);
inline constexpr Rgb Caption = rgbOf(0xBAB0CE);
inline constexpr Rgb UpdateNotice = rgbOf(0xB02040);
inline constexpr Rgb FaceTop = rgbOf(0xE2E0EC);
inline constexpr Rgb FaceBottom = rgbOf(0x8460BA);
inline constexpr Rgb ButtonBorder = rgbOf(0x7864A0);
inline constexpr Rgb DisabledText = rgbOf(0x786E8C);
inline constexpr Rgb TitleBar = rgbOf(0xA8A4BC);
inline constexpr Rgb TitleBarBorder = rgbOf(0x5C408C);
inline constexpr Rgb White = rgbOf(0xFFFFFF);
inline constexpr Rgb Black = rgbOf(0x000000);
}  // namespace colour

// Per channel (a × (255 − t) + b × t) / 255, truncating; t is clamped to 0..255 first.
Rgb blendColour(Rgb a, Rgb b, int t);

// The window background at client row y of a client area h rows high: the bottom colour
// when h is below 2 (no window, or one row), else the blend at t = y × 255 / (h − 1).
Rgb backgroundColourAt(int clientHeight, int y);

// The face of an owner-drawn button, top and bottom row, for its state; background is the
// window's colour at the button's vertical middle (what a disabled face fades towards).
struct ButtonFace {
  Rgb top, bottom, border, text;
};
ButtonFace buttonFace(bool hot, bool pressed, bool disabled, Rgb background);

// The contrast ratio of two colours by their relative luminance (sRGB), from 1 (the same
// luminance) to 21 (black on white).
double contrastRatio(Rgb a, Rgb b);

// The least a disabled button's label may contrast with any row of its face.
inline constexpr double MinimumDisabledContrast = 3.0;

// The label of a disabled button whose face runs from top to bottom: the design's disabled
// grey, moved only as far towards black or white as it takes to reach the minimum contrast
// against every row of the face, so it stays readable and still looks unlike an enabled label.
Rgb disabledTextOn(Rgb faceTop, Rgb faceBottom);

// The colour of face row i of a face h rows high.
Rgb faceRowColour(const ButtonFace& face, int row, int height);

}  // namespace quillmere
