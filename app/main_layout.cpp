/*
 * Computes the boxes of the main window from the top down: each band starts at the bottom of the
 * one above plus a gap, so a changed height moves everything below it. Constants are scaled one by
 * one and then added, so edges built from the same constants meet exactly at any DPI.
 */
#include "app/main_layout.h"

#include "app/dpi_scale.h"

namespace quillmere {

MainLayout layoutMainWindow(int w, int dpi) {
  const auto s = [dpi](int n) { return scalePx(n, dpi); };
  MainLayout l;

  // Header: the gear at the right edge, Unbind and Connect to its left.
  const int header = s(78);
  l.settings = {w - s(36) - s(18), (header - s(36)) / 2, s(36), s(36)};
  const int buttonY = (header - s(32)) / 2;
  l.unbind = {w - s(108) - s(8) - s(36) - s(18), buttonY, s(108), s(32)};
  // At 96 DPI and width 760, Connect starts at 474, Unbind at 590 and the gear at 706, with 8
  // pixels between neighbours.
  l.connect = {w - 2 * (s(108) + s(8)) - s(36) - s(18), buttonY, s(108), s(32)};

  const int innerX = s(18) + s(18);
  const int innerWidth = w - 2 * s(18) - s(36);

  const int walletTop = header + s(16);
  l.walletPanel = {s(18), walletTop, w - s(18) - s(18), s(128)};
  l.houseLabel = {innerX, walletTop + s(12), innerWidth, s(18)};
  l.houseValue = {innerX, walletTop + s(30), innerWidth, s(22)};
  l.addressLabel = {innerX, walletTop + s(58), innerWidth, s(18)};
  l.addressValue = {innerX, walletTop + s(76), innerWidth, s(22)};

  const int nameTop = l.walletPanel.bottom() + s(14);
  l.namePanel = {s(18), nameTop, w - s(18) - s(18), s(168)};
  l.nameLabel = {innerX, nameTop + s(16), innerWidth, s(18)};
  l.nameEdit = {innerX, nameTop + s(38), innerWidth, s(30)};
  l.nameHint = {innerX, nameTop + s(76), innerWidth, s(22)};
  l.nameNote = {innerX, nameTop + s(102), innerWidth, s(20)};
  l.keptLine = {innerX, nameTop + s(126), innerWidth, s(22)};

  const int rowY = l.namePanel.bottom() + s(16);
  const int inner = w - 2 * s(18);
  // Width 760 at 96 DPI gives (724 − 16) / 3 = 236. When the division leaves a remainder, those
  // one or two pixels stay free at the right.
  const int third = (inner - 2 * s(8)) / 3;
  l.install = {s(18), rowY, third, s(36)};
  l.publish = {s(18) + third + s(8), rowY, third, s(36)};
  l.remove = {s(18) + 2 * (third + s(8)), rowY, third, s(36)};

  l.status = {s(18), rowY + s(36) + s(12), inner, s(48)};
  l.close = {w - s(110) - s(18), l.status.y + s(52), s(110), s(32)};
  // Centred on the Close button's height, and ending one margin short of its left edge.
  l.version = {s(18), l.close.y + (s(32) - s(18)) / 2, w - 3 * s(18) - s(110), s(18)};
  return l;
}

HeaderLayout layoutHeader(int w, int dpi) {
  const auto s = [dpi](int n) { return scalePx(n, dpi); };
  HeaderLayout h;
  // The height is a difference of scaled values, so the bottom lands exactly on s(46); scaling 32
  // directly could miss it by a pixel.
  h.title = {s(20), s(14), w - s(280) - s(20), s(46) - s(14)};
  h.underlineLeft = s(20);
  h.underlineRight = s(168);
  h.underlineY = s(50);
  h.subtitle = {s(20), s(52), w - s(280) - s(20), s(74) - s(52)};
  return h;
}

}  // namespace quillmere
