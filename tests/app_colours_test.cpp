// The colour arithmetic behind the gradients and the button faces.
#include <gtest/gtest.h>

#include "app/colours.h"

namespace quillmere {
namespace {

TEST(BlendColour, EndsMiddleAndClampedT) {
  const Rgb a = rgbOf(0x102030), b = rgbOf(0xF0E0D0);
  EXPECT_EQ(blendColour(a, b, 0), a);
  EXPECT_EQ(blendColour(a, b, 255), b);
  EXPECT_EQ(blendColour(a, b, -9), a);
  EXPECT_EQ(blendColour(a, b, 999), b);
  // (0x10 × 128 + 0xF0 × 127) / 255 = 127.56, (0x30 × 128 + 0xD0 × 127) / 255 = 127.68: truncated.
  EXPECT_EQ(blendColour(a, b, 127), (Rgb{127, 127, 127}));
  EXPECT_EQ(blendColour(rgbOf(0x000000), rgbOf(0xFFFFFF), 1), (Rgb{1, 1, 1}));
  EXPECT_EQ(blendColour(rgbOf(0xFFFFFF), rgbOf(0x000000), 1), (Rgb{254, 254, 254}));
  // The hot face colours the painting relies on.
  EXPECT_EQ(blendColour(colour::FaceTop, colour::White, 50), rgbOf(0xE7E6EF));
  EXPECT_EQ(blendColour(colour::FaceBottom, colour::White, 30), rgbOf(0x9272C2));
}

TEST(BackgroundColourAt, TopLastRowAndDegenerateWindows) {
  EXPECT_EQ(backgroundColourAt(600, 0), colour::BackgroundTop);
  EXPECT_EQ(backgroundColourAt(600, 599), colour::BackgroundBottom);
  EXPECT_EQ(backgroundColourAt(600, 5000), colour::BackgroundBottom);  // clamped
  EXPECT_EQ(backgroundColourAt(600, -3), colour::BackgroundTop);
  EXPECT_EQ(backgroundColourAt(600, 300), blendColour(colour::BackgroundTop, colour::BackgroundBottom, 127));
  for (int y : {0, 1, 50}) {
    EXPECT_EQ(backgroundColourAt(1, y), colour::BackgroundBottom);
    EXPECT_EQ(backgroundColourAt(0, y), colour::BackgroundBottom);  // no window
  }
}

TEST(ButtonFace, EachStateOfTheFace) {
  const Rgb back = rgbOf(0x606060);
  struct Case {
    const char* name;
    bool hot, pressed, disabled;
    Rgb top, bottom, border, text;
  } cases[] = {
      {"normal", false, false, false, colour::FaceTop, colour::FaceBottom, colour::ButtonBorder,
       colour::Title},
      {"hot", true, false, false, rgbOf(0xE7E6EF), rgbOf(0x9272C2), colour::Accent, colour::Title},
      {"pressed", false, true, false, colour::FaceBottom, colour::FaceTop, colour::Accent,
       colour::Title},
      {"hot and pressed", true, true, false, rgbOf(0x9272C2), rgbOf(0xE7E6EF), colour::Accent,
       colour::Title},
      // The label is picked for the faded face, not for the face it faded from.
      {"disabled", false, false, true, blendColour(colour::FaceTop, back, 140),
       blendColour(colour::FaceBottom, back, 140), colour::ButtonBorder,
       disabledTextOn(blendColour(colour::FaceTop, back, 140),
                      blendColour(colour::FaceBottom, back, 140))},
  };
  for (const Case& c : cases) {
    const ButtonFace face = buttonFace(c.hot, c.pressed, c.disabled, back);
    EXPECT_EQ(face.top, c.top) << c.name;
    EXPECT_EQ(face.bottom, c.bottom) << c.name;
    EXPECT_EQ(face.border, c.border) << c.name;
    EXPECT_EQ(face.text, c.text) << c.name;
  }
}

TEST(ButtonFace, RowsRunFromTopToBottomAndASingleRowIsTheTop) {
  const ButtonFace face = buttonFace(false, false, false, colour::BackgroundBottom);
  EXPECT_EQ(faceRowColour(face, 0, 32), colour::FaceTop);
  EXPECT_EQ(faceRowColour(face, 31, 32), colour::FaceBottom);
  EXPECT_EQ(faceRowColour(face, 0, 1), colour::FaceTop);
}

TEST(ContrastRatio, KnownPairs) {
  struct Case {
    Rgb a, b;
    double ratio;
  } cases[] = {
      {colour::Black, colour::White, 21.0},
      {colour::White, colour::Black, 21.0},        // either order
      {rgbOf(0x786E8C), rgbOf(0x786E8C), 1.0},     // the same colour
      {rgbOf(0x767676), colour::White, 4.54},      // the grey that just passes 4.5:1 on white
      {rgbOf(0x777777), colour::White, 4.48},
  };
  for (const Case& c : cases) EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01);
}

// A button may sit at any height of the window, so its face may fade towards any background
// colour of the gradient: at each of them the disabled label reads at 3:1 or better against
// every row of the face, and the button still looks unlike an enabled one.
TEST(ButtonFace, DisabledLabelsReadOnEveryFaceTheGradientCanGive) {
  for (int t = 0; t <= 255; ++t) {
    const Rgb background = blendColour(colour::BackgroundTop, colour::BackgroundBottom, t);
    const ButtonFace enabled = buttonFace(false, false, false, background);
    const ButtonFace disabled = buttonFace(false, false, true, background);
    for (int rows : {32, 36, 54}) {
      for (int row = 0; row < rows; ++row) {
        const Rgb face = faceRowColour(disabled, row, rows);
        ASSERT_GE(contrastRatio(disabled.text, face), MinimumDisabledContrast)
            << "background step " << t << ", row " << row << " of " << rows;
      }
    }
    ASSERT_NE(disabled.top, enabled.top) << t;
    ASSERT_NE(disabled.bottom, enabled.bottom) << t;
    ASSERT_NE(disabled.text, enabled.text) << t;
  }
}

TEST(DisabledText, TheDesignGreyWhereItReadsElseTheLeastChangeThatReads) {
  // On a plain white face the design's own grey passes and is kept as it is; on a face of
  // the grey itself it has to move.
  EXPECT_EQ(disabledTextOn(colour::White, colour::White), colour::DisabledText);
  const Rgb onGrey = disabledTextOn(colour::DisabledText, colour::DisabledText);
  EXPECT_GE(contrastRatio(onGrey, colour::DisabledText), MinimumDisabledContrast);
  // A mid grey reads on both ends of a face from white to black.
  const Rgb onBoth = disabledTextOn(colour::White, colour::Black);
  EXPECT_GE(contrastRatio(onBoth, colour::White), MinimumDisabledContrast);
  EXPECT_GE(contrastRatio(onBoth, colour::Black), MinimumDisabledContrast);
  // From light grey to dark grey no label reaches 3:1 with both ends: black, which does
  // better (2.0:1 at the dark end) than white (1.9:1 at the light end), is taken.
  EXPECT_EQ(disabledTextOn(rgbOf(0xBBBBBB), rgbOf(0x404040)), colour::Black);
}

}  // namespace
}  // namespace quillmere
