/*
 * Scales lengths in 64 bits so the product cannot overflow; 1 at 144 DPI gives (144 + 48) / 96 =
 * 2.
 */
#include "app/dpi_scale.h"

#include <cstdint>

namespace quillmere {

int scalePx(int n, int dpi) {
  const std::int64_t product = static_cast<std::int64_t>(n) * dpi;
  const std::int64_t half = BaseDpi / 2;
  const std::int64_t rounded = product >= 0 ? (product + half) / BaseDpi : (product - half) / BaseDpi;
  return static_cast<int>(rounded);
}

int usableDpi(int queried) {
  return queried < BaseDpi ? BaseDpi : queried;
}

}  // namespace quillmere
