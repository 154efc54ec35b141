// No window on this system: the program's raise and post find nothing here either.
#include "tools/kivo-sim/kivo_window.h"

namespace quillmere::kivosim {

WindowOutcome runKivoWindow(const WindowOptions&, std::uint32_t& accepted, std::string& error) {
  accepted = 0;
  error = "there is no Kivo window on this system";
  return WindowOutcome::NoWindow;
}

}  // namespace quillmere::kivosim
