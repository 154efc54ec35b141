// Every length of the windows is a logical pixel at 96 DPI, scaled one constant at a time.
#pragma once

namespace quillmere {

inline constexpr int BaseDpi = 96;

// n × dpi / 96 rounded to the nearest integer, halves away from zero (as MulDiv rounds).
int scalePx(int n, int dpi);

// The DPI a monitor query gave, or 96 when it failed (0) or gave less.
int usableDpi(int queried);

}  // namespace quillmere
