// Kivo's window on Windows: registered under Kivo's class name, counting the registered
// message the program posts after it publishes or removes a name.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "tools/kivo-sim/kivo_window.h"

namespace quillmere::kivosim {

namespace {

// Shows one top-level window, counts the registered message posted to it and reports the result to
// the caller. runKivoWindow fills the shared state, creates the window and pumps messages, while
// windowProcedure updates that state as they arrive. Closing by count, by timer or by the user
// goes through DestroyWindow, whose WM_DESTROY posts the quit message that ends the loop. The
// state must be filled before CreateWindowExW, which already calls windowProcedure.
constexpr wchar_t ClassName[] = L"OrbisdaleKivoShell";
constexpr wchar_t AcceptedMessageName[] = L"Orbisdale.PaynameAccepted";
constexpr UINT_PTR TimeLimitTimer = 1;

// One window per process: its state lives here for the window procedure.
struct WindowState {
  // Borrowed from the caller of runKivoWindow, so those options must live until the message loop
  // has ended.
  const WindowOptions* options = nullptr;
  UINT accepted_message = 0;
  std::uint32_t accepted = 0;
  bool timed_out = false;
  // Stays set once a write has failed, even if a later write succeeds.
  bool report_failed = false;
};
WindowState state;

bool writeReport(HWND window) {
  if (state.options->report_file.empty()) return true;
  const std::string text = "accepted " + std::to_string(state.accepted) + "\nwindow " +
                           (IsIconic(window) ? "minimised" : "normal") + "\n";
  if (platform::writeFileAtomic(state.options->report_file, text, {})) return true;
  state.report_failed = true;
  return false;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The number is handed out at run time, so it cannot be a case label below. The test for 0 keeps
  // WM_NULL from being counted.
  if (state.accepted_message != 0 && message == state.accepted_message) {
    ++state.accepted;
    if (!writeReport(window)) {
      DestroyWindow(window);
      return 0;
    }
    // With close_after 2 the first message leaves the window open and the second closes it.
    if (state.options->close_after_given && state.accepted >= state.options->close_after)
      DestroyWindow(window);
    return 0;
  }
  switch (message) {
    case WM_SIZE:
      // A failed write here leaves the window open, but report_failed still makes the final
      // outcome Failed.
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED) writeReport(window);
      break;
    case WM_TIMER:
      if (wParam == TimeLimitTimer) {
        state.timed_out = true;
        DestroyWindow(window);
        return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

WindowOutcome runKivoWindow(const WindowOptions& options, std::uint32_t& accepted,
                            std::string& error) {
  state = WindowState{};
  state.options = &options;
  accepted = 0;
  state.accepted_message = RegisterWindowMessageW(AcceptedMessageName);
  if (state.accepted_message == 0) {
    error = "could not register the message Orbisdale.PaynameAccepted";
    return WindowOutcome::Failed;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = ClassName;
  if (!RegisterClassExW(&windowClass)) {
    error = "could not register the window class OrbisdaleKivoShell";
    return WindowOutcome::Failed;
  }
  HWND window = CreateWindowExW(0, ClassName, L"Kivo (kivo-sim)", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 360, 200, nullptr, nullptr,
                                instance, nullptr);
  if (!window) {
    error = "could not create the window";
    return WindowOutcome::Failed;
  }
  ShowWindow(window, options.start_minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
  if (options.time_limit.count() > 0) {
    const auto limit = options.time_limit.count();
    // SetTimer takes 32-bit milliseconds, so a longer limit is cut to 0x7fffffff, about 24.8 days.
    SetTimer(window, TimeLimitTimer, limit > 0x7fffffff ? 0x7fffffffu : static_cast<UINT>(limit),
             nullptr);
  }
  // The report says the window is up: a test waits for it before it looks for the window.
  if (!writeReport(window) || (options.close_after_given && options.close_after == 0))
    DestroyWindow(window);

  // If the window was destroyed above, the quit message is already pending and ends this loop.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  accepted = state.accepted;
  // A failed report outranks the time limit when both happened.
  if (state.report_failed) {
    error = "could not write " + options.report_file;
    return WindowOutcome::Failed;
  }
  return state.timed_out ? WindowOutcome::TimedOut : WindowOutcome::Closed;
}

}  // namespace quillmere::kivosim
