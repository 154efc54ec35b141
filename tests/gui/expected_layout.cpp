// Where every control of the main window must be, worked out here from the design's numbers
// (logical pixels at 96 DPI, each scaled on its own) rather than taken from the program, so a
// wrong layout in the program cannot agree with itself.
#include "driver.h"

namespace gui {

int scalePx(int n, int dpi) { return MulDiv(n, dpi, 96); }

std::map<int, RECT> expectedMainLayout(int W, int dpi) {
  auto s = [dpi](int n) { return scalePx(n, dpi); };
  auto box = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
  std::map<int, RECT> at;

  at[1003] = box(W - s(36) - s(18), (s(78) - s(36)) / 2, s(36), s(36));
  at[1002] = box(W - s(108) - s(8) - s(36) - s(18), (s(78) - s(32)) / 2, s(108), s(32));
  at[1001] = box(W - 2 * (s(108) + s(8)) - s(36) - s(18), (s(78) - s(32)) / 2, s(108), s(32));

  const int inner_x = s(18) + s(18);
  const int inner_w = W - 2 * s(18) - s(36);
  const int wallet_top = s(78) + s(16);
  at[1014] = box(inner_x, wallet_top + s(12), inner_w, s(18));
  at[1010] = box(inner_x, wallet_top + s(30), inner_w, s(22));
  at[1015] = box(inner_x, wallet_top + s(58), inner_w, s(18));
  at[1011] = box(inner_x, wallet_top + s(76), inner_w, s(22));

  const int wallet_bottom = s(78) + s(16) + s(128);
  const int name_top = wallet_bottom + s(14);
  at[1016] = box(inner_x, name_top + s(16), inner_w, s(18));
  at[1004] = box(inner_x, name_top + s(38), inner_w, s(30));
  at[1012] = box(inner_x, name_top + s(76), inner_w, s(22));
  at[1017] = box(inner_x, name_top + s(102), inner_w, s(20));
  at[1013] = box(inner_x, name_top + s(126), inner_w, s(22));

  const int name_bottom = name_top + s(168);
  const int row = name_bottom + s(16);
  const int I = W - 2 * s(18);
  const int bw = (I - 2 * s(8)) / 3;
  at[1005] = box(s(18), row, bw, s(36));
  at[1006] = box(s(18) + bw + s(8), row, bw, s(36));
  at[1007] = box(s(18) + 2 * (bw + s(8)), row, bw, s(36));

  const int status_top = row + s(36) + s(12);
  at[1008] = box(s(18), status_top, I, s(48));
  const int close_top = status_top + s(52);
  at[1018] = box(W - s(110) - s(18), close_top, s(110), s(32));
  at[1009] = box(s(18), close_top + (s(32) - s(18)) / 2, W - 3 * s(18) - s(110), s(18));
  return at;
}

}  // namespace gui
