// Puts Kivo in front of the user so that they can answer a connect request: raises its
// running window, or starts it from this program's folder or the folder above.
#pragma once

#include <string>

namespace quillmere {

// True when a Kivo window was brought forward or Kivo was started.
bool launchKivo();

// launchKivo with the program folder given, so the search can be pointed elsewhere.
bool launchKivoFrom(const std::string& programFolder);

}  // namespace quillmere
