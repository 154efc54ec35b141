// The settings window's numbers: the design's places at 96 DPI, and at other DPIs every
// control still lines up with its neighbours and stays inside the client area.
#include <gtest/gtest.h>

#include <vector>

#include "app/dpi_scale.h"
#include "app/settings_layout.h"

namespace quillmere {
namespace {

TEST(SettingsLayout, TheDesignsPlacesAt96Dpi) {
  const SettingsLayout l = layoutSettingsWindow(96);
  EXPECT_EQ(l.clientWidth, 500);
  EXPECT_EQ(l.clientHeight, 360);
  EXPECT_EQ(l.siteLabel, (Box{20, 16, 400, 18}));
  EXPECT_EQ(l.siteEdit, (Box{20, 36, 404, 28}));
  EXPECT_EQ(l.userLabel, (Box{20, 74, 400, 18}));
  EXPECT_EQ(l.userEdit, (Box{20, 94, 404, 28}));
  EXPECT_EQ(l.passwordLabel, (Box{20, 132, 400, 18}));
  EXPECT_EQ(l.passwordEdit, (Box{20, 152, 364, 32}));
  EXPECT_EQ(l.eye, (Box{392, 152, 32, 32}));
  EXPECT_EQ(l.note, (Box{20, 196, 460, 44}));
  EXPECT_EQ(l.close, (Box{20, 248, 120, 34}));
}

TEST(SettingsLayout, At144DpiPositionsAndSizesAreBothScaled) {
  // A width left unscaled or a position scaled twice shows here at once.
  const SettingsLayout l = layoutSettingsWindow(144);
  EXPECT_EQ(l.clientWidth, 750);
  EXPECT_EQ(l.clientHeight, 540);
  EXPECT_EQ(l.siteEdit, (Box{30, 54, 606, 42}));
  EXPECT_EQ(l.passwordEdit, (Box{30, 228, 606 - 12 - 48, 48}));
  EXPECT_EQ(l.eye, (Box{30 + 606 - 48, 228, 48, 48}));
  EXPECT_EQ(l.close, (Box{30, 372, 180, 51}));
}

TEST(SettingsLayout, AtEveryDpiTheControlsLineUpAndStayInside) {
  // Odd DPIs round each constant differently: the edges must still meet.
  for (int dpi = 96; dpi <= 288; ++dpi) {
    const SettingsLayout l = layoutSettingsWindow(dpi);
    // The left column, top to bottom.
    const std::vector<Box> column = {l.siteLabel, l.siteEdit, l.userLabel, l.userEdit,
                                     l.passwordLabel, l.passwordEdit, l.note, l.close};
    for (const Box& b : column) ASSERT_EQ(b.x, l.siteEdit.x) << dpi;
    ASSERT_EQ(l.eye.right(), l.siteEdit.right()) << dpi;
    ASSERT_EQ(l.userEdit.right(), l.siteEdit.right()) << dpi;
    ASSERT_EQ(l.eye.x - l.passwordEdit.right(), scalePx(8, dpi)) << dpi;
    ASSERT_EQ(l.eye.y, l.passwordEdit.y) << dpi;
    ASSERT_EQ(l.eye.height, l.passwordEdit.height) << dpi;
    // No overlap from one row to the next, and all inside the client area.
    for (size_t i = 1; i < column.size(); ++i) ASSERT_LE(column[i - 1].bottom(), column[i].y) << dpi;
    ASSERT_LE(l.close.bottom(), l.clientHeight) << dpi;
    ASSERT_LE(l.note.right(), l.clientWidth) << dpi;
    ASSERT_LE(l.eye.right(), l.clientWidth) << dpi;
  }
}

}  // namespace
}  // namespace quillmere
