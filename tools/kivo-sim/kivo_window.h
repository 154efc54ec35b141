// Kivo's main window, as far as the program sees it: a top-level window of class
// "OrbisdaleKivoShell" that the program raises and to which it posts the registered message
// "Orbisdale.PaynameAccepted". The window counts those messages and reports them in a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quillmere::kivosim {

struct WindowOptions {
  // Rewritten whole (atomically) once the window is up and after every change:
  //   "accepted N\nwindow normal\n" or "... window minimised\n".
  std::string report_file;
  bool start_minimised = false;
  std::uint32_t close_after = 0;                 // messages; 0 closes as soon as it is up
  bool close_after_given = false;                // otherwise it stays until the time limit
  std::chrono::milliseconds time_limit{30'000};  // 0: no limit
};

enum class WindowOutcome { Closed, TimedOut, NoWindow, Failed };

// Shows the window and runs its message loop until it closes or the time limit passes.
// NoWindow on a system without windows of other programs to find.
WindowOutcome runKivoWindow(const WindowOptions& options, std::uint32_t& accepted,
                            std::string& error);

}  // namespace quillmere::kivosim
