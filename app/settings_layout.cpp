#include "app/settings_layout.h"

#include "app/dpi_scale.h"

namespace quillmere {

SettingsLayout layoutSettingsWindow(int dpi) {
  // Each constant is scaled on its own before any sum, as in the main window, so the eye's
  // right edge meets the site field's at every DPI.
  const auto s = [dpi](int n) { return scalePx(n, dpi); };
  SettingsLayout l;
  l.clientWidth = s(SettingsClientWidth);
  l.clientHeight = s(SettingsClientHeight);
  const int x = s(20);
  const int field = s(404);
  l.siteLabel = {x, s(16), s(400), s(18)};
  l.siteEdit = {x, s(36), field, s(28)};
  l.userLabel = {x, s(74), s(400), s(18)};
  l.userEdit = {x, s(94), field, s(28)};
  l.passwordLabel = {x, s(132), s(400), s(18)};
  l.passwordEdit = {x, s(152), field - s(8) - s(32), s(32)};
  l.eye = {x + field - s(32), s(152), s(32), s(32)};
  l.note = {x, s(196), s(460), s(44)};
  l.close = {x, s(248), s(120), s(34)};
  return l;
}

}  // namespace quillmere
