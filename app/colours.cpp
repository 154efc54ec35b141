#include "app/colours.h"

#include <algorithm>

namespace quillmere {

namespace {

std::uint8_t blendChannel(int a, int b, int t) {
  return static_cast<std::uint8_t>(std::clamp((a * (255 - t) + b * t) / 255, 0, 255));
}

}  // namespace

Rgb blendColour(Rgb a, Rgb b, int t) {
  t = std::clamp(t, 0, 255);
  return {blendChannel(a.r, b.r, t), blendChannel(a.g, b.g, t), blendChannel(a.b, b.b, t)};
}

Rgb backgroundColourAt(int clientHeight, int y) {
  if (clientHeight < 2) return colour::BackgroundBottom;
  const long long t = static_cast<long long>(y) * 255 / (clientHeight - 1);
  return blendColour(colour::BackgroundTop, colour::BackgroundBottom,
                     static_cast<int>(std::clamp<long long>(t, 0, 255)));
}

ButtonFace buttonFace(bool hot, bool pressed, bool disabled, Rgb background) {
  ButtonFace face{colour::FaceTop, colour::FaceBottom, colour::ButtonBorder, colour::Title};
  if (hot) {
    face.top = blendColour(colour::FaceTop, colour::White, 50);
    face.bottom = blendColour(colour::FaceBottom, colour::White, 30);
  }
  if (pressed) std::swap(face.top, face.bottom);
  if (disabled) {
    face.top = blendColour(face.top, background, 140);
    face.bottom = blendColour(face.bottom, background, 140);
    face.text = colour::DisabledText;
  }
  if (hot || pressed) face.border = colour::Accent;
  return face;
}

Rgb faceRowColour(const ButtonFace& face, int row, int height) {
  const int t = height > 1 ? row * 255 / (height - 1) : 0;
  return blendColour(face.top, face.bottom, t);
}

}  // namespace quillmere
