/*
 * Works out the colours for painting by blending two ends in integers, and finds a readable label
 * for disabled buttons. buttonFace settles the ends of a face for its state and, for a disabled
 * one, gets the label from disabledTextOn; faceRowColour then fills in the rows between those
 * ends. Each result depends on the arguments and the fixed palette alone.
 */
#include "app/colours.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

std::uint8_t blendChannel(int a, int b, int t) {
  return static_cast<std::uint8_t>(std::clamp((a * (255 - t) + b * t) / 255, 0, 255));
}

double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The worse of the label's contrasts with the face's two ends. The rows between are blends
// of the ends, each channel moving one way, so their luminance lies between the ends' too.
double worstContrast(Rgb text, Rgb top, Rgb bottom) {
  return std::min(contrastRatio(text, top), contrastRatio(text, bottom));
}

}  // namespace

double contrastRatio(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb disabledTextOn(Rgb top, Rgb bottom) {
  Rgb best = colour::DisabledText;
  int bestStep = 256;
  for (Rgb towards : {colour::Black, colour::White}) {
    // Black is tried first and bestStep then bounds the search towards white, so white wins only
    // with a strictly smaller step. Step 0 is the plain grey: if that already reads well enough,
    // the white search does not run at all. A bestStep still at 256 means neither direction
    // reached the minimum.
    for (int t = 0; t < bestStep; ++t) {
      const Rgb candidate = blendColour(colour::DisabledText, towards, t);
      if (worstContrast(candidate, top, bottom) >= MinimumDisabledContrast) {
        best = candidate;
        bestStep = t;
        break;
      }
    }
  }
  if (bestStep <= 255) return best;
  // A face too uneven for any grey: whichever end reads better.
  return worstContrast(colour::Black, top, bottom) >= worstContrast(colour::White, top, bottom)
             ? colour::Black
             : colour::White;
}

Rgb blendColour(Rgb a, Rgb b, int t) {
  t = std::clamp(t, 0, 255);
  return {blendChannel(a.r, b.r, t), blendChannel(a.g, b.g, t), blendChannel(a.b, b.b, t)};
}

Rgb backgroundColourAt(int clientHeight, int y) {
  if (clientHeight < 2) return colour::BackgroundBottom;
  // Dividing by the height less one gives the last row exactly the bottom colour. Row 300 of 600
  // gives 76500 / 599 = 127.
  const long long t = static_cast<long long>(y) * 255 / (clientHeight - 1);
  return blendColour(colour::BackgroundTop, colour::BackgroundBottom,
                     static_cast<int>(std::clamp<long long>(t, 0, 255)));
}

ButtonFace buttonFace(bool hot, bool pressed, bool disabled, Rgb background) {
  ButtonFace face{colour::FaceTop, colour::FaceBottom, colour::ButtonBorder, colour::Title};
  if (hot) {
    // The red channel, for example, goes from 226 to (226 × 205 + 255 × 50) / 255 = 231.
    face.top = blendColour(colour::FaceTop, colour::White, 50);
    face.bottom = blendColour(colour::FaceBottom, colour::White, 30);
  }
  if (pressed) std::swap(face.top, face.bottom);
  if (disabled) {
    face.top = blendColour(face.top, background, 140);
    face.bottom = blendColour(face.bottom, background, 140);
    // Must follow the fade, because the contrast is measured against the face as it will be drawn.
    face.text = disabledTextOn(face.top, face.bottom);
  }
  if (hot || pressed) face.border = colour::Accent;
  return face;
}

Rgb faceRowColour(const ButtonFace& face, int row, int height) {
  // A face one row high takes the top colour, which also avoids a division by zero.
  const int t = height > 1 ? row * 255 / (height - 1) : 0;
  return blendColour(face.top, face.bottom, t);
}

}  // namespace quillmere
