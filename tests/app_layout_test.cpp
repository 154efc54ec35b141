// The main window's numbers: scaling one constant at a time, and where each control lands at
// the start-up width, at 150 %, and at the narrowest width the window allows.
#include <gtest/gtest.h>

#include "app/dpi_scale.h"
#include "app/main_layout.h"

namespace quillmere {
namespace {

// Feeds a client width in pixels and a DPI to the layout functions and compares the boxes that
// come back with fixed figures, so no window has to exist. Rounding and the DPI floor are checked
// first, because the expected boxes at 144 DPI rest on them. The button row is then swept over
// many widths, where only relations between the boxes are checked.
TEST(ScalePx, RoundsEachLengthToTheNearestPixelWithHalvesAwayFromZero) {
  struct Case {
    int n, dpi, expected;
  } cases[] = {
      {760, 96, 760}, {760, 144, 1140}, {600, 144, 900}, {5, 144, 8},  // 7.5 rounds up
      {3, 120, 4},                                                     // 3.75
      {1, 144, 2},    {-5, 144, -8},    {0, 192, 0},     {13, 168, 23}, // 22.75
  };
  for (const Case& c : cases)
    EXPECT_EQ(scalePx(c.n, c.dpi), c.expected) << c.n << " at " << c.dpi;
}

TEST(ScalePx, AFailedOrLowDpiQueryCountsAs96) {
  EXPECT_EQ(usableDpi(0), 96);
  EXPECT_EQ(usableDpi(72), 96);
  EXPECT_EQ(usableDpi(144), 144);
}

// The header buttons are placed from the right edge inwards: 760 - 18 - 36 puts settings at 706,
// then a gap of 8 and a width of 108 put unbind at 590 and connect at 474.
TEST(MainLayout, TheStartUpWidthAt96Dpi) {
  const MainLayout l = layoutMainWindow(760, 96);
  EXPECT_EQ(l.settings, (Box{706, 21, 36, 36}));
  EXPECT_EQ(l.unbind, (Box{590, 23, 108, 32}));
  EXPECT_EQ(l.connect, (Box{474, 23, 108, 32}));
  EXPECT_EQ(l.walletPanel, (Box{18, 94, 724, 128}));
  EXPECT_EQ(l.houseLabel, (Box{36, 106, 688, 18}));
  EXPECT_EQ(l.houseValue, (Box{36, 124, 688, 22}));
  EXPECT_EQ(l.addressLabel, (Box{36, 152, 688, 18}));
  EXPECT_EQ(l.addressValue, (Box{36, 170, 688, 22}));
  EXPECT_EQ(l.namePanel, (Box{18, 236, 724, 168}));
  EXPECT_EQ(l.nameLabel, (Box{36, 252, 688, 18}));
  EXPECT_EQ(l.nameEdit, (Box{36, 274, 688, 30}));
  EXPECT_EQ(l.nameHint, (Box{36, 312, 688, 22}));
  EXPECT_EQ(l.nameNote, (Box{36, 338, 688, 20}));
  EXPECT_EQ(l.keptLine, (Box{36, 362, 688, 22}));
  EXPECT_EQ(l.install, (Box{18, 420, 236, 36}));
  EXPECT_EQ(l.publish, (Box{262, 420, 236, 36}));
  EXPECT_EQ(l.remove, (Box{506, 420, 236, 36}));
  EXPECT_EQ(l.status, (Box{18, 468, 724, 48}));
  EXPECT_EQ(l.close, (Box{632, 520, 110, 32}));
  EXPECT_EQ(l.version, (Box{18, 527, 596, 18}));
  EXPECT_EQ(l.close.bottom(), 552);  // inside the 600-pixel client area
}

TEST(MainLayout, At144DpiEveryConstantIsScaledOnItsOwn) {
  const MainLayout l = layoutMainWindow(1140, 144);
  // Centring comes after scaling: (117 - 54) / 2 is 31 in whole pixels, while scaling the 21 of 96
  // DPI would give 31.5 and round to 32.
  EXPECT_EQ(l.settings, (Box{1140 - 54 - 27, (117 - 54) / 2, 54, 54}));
  EXPECT_EQ(l.unbind, (Box{1140 - 162 - 12 - 54 - 27, (117 - 48) / 2, 162, 48}));
  EXPECT_EQ(l.connect, (Box{1140 - 2 * (162 + 12) - 54 - 27, 34, 162, 48}));
  EXPECT_EQ(l.walletPanel, (Box{27, 141, 1086, 192}));
  EXPECT_EQ(l.nameEdit, (Box{54, 333 + 21 + 57, 1032, 45}));
  EXPECT_EQ(l.install.width, (1086 - 24) / 3);
  EXPECT_EQ(l.close.bottom(), 828);
  EXPECT_LE(l.close.bottom(), scalePx(StartClientHeight, 144));
}

TEST(MainLayout, TheButtonRowKeepsThreeEqualButtonsAtEveryWidth) {
  for (int dpi : {96, 120, 144, 192}) {
    // The minimum track width includes the window frame, so the sweep of client widths starts 40
    // scaled pixels below it. Steps of 7 run through every remainder of a division by three.
    for (int w = scalePx(MinTrackWidth, dpi) - scalePx(40, dpi); w < 2000; w += 7) {
      const MainLayout l = layoutMainWindow(w, dpi);
      ASSERT_EQ(l.install.width, l.publish.width);
      ASSERT_EQ(l.publish.width, l.remove.width);
      ASSERT_EQ(l.publish.x - l.install.right(), scalePx(8, dpi));
      ASSERT_EQ(l.remove.x - l.publish.right(), scalePx(8, dpi));
      // Three equal whole widths can leave a pixel or two over: at width 761 and 96 DPI, 709 / 3
      // gives 236 and the row ends at 742, one short of 743.
      ASSERT_LE(l.remove.right(), w - scalePx(18, dpi)) << w << " at " << dpi;
      // The header buttons never overlap each other.
      ASSERT_LT(l.connect.right(), l.unbind.x);
      ASSERT_LT(l.unbind.right(), l.settings.x);
    }
  }
}

TEST(HeaderLayout, TitleUnderlineAndSubtitle) {
  const HeaderLayout h = layoutHeader(760, 96);
  EXPECT_EQ(h.title, (Box{20, 14, 460, 32}));
  EXPECT_EQ(h.underlineLeft, 20);
  EXPECT_EQ(h.underlineRight, 168);
  EXPECT_EQ(h.underlineY, 50);
  EXPECT_EQ(h.subtitle, (Box{20, 52, 460, 22}));
  // The text keeps clear of a strip on the right that scales as well, from 280 to 420 pixels.
  EXPECT_EQ(layoutHeader(1140, 144).subtitle, (Box{30, 78, 1140 - 420 - 30, 111 - 78}));
}

}  // namespace
}  // namespace quillmere
