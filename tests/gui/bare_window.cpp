// The yardstick of the start-up figures: the least a Win32 program does to show a window.
#include <windows.h>

// Registers a class and shows one plain window; closing it destroys it, and bareProc then posts
// the quit message that ends wWinMain's loop.
static LRESULT CALLBACK bareProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = bareProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QuillmereBareWindow";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 760, 600, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, show);
  // Paints at once, rather than when the message queue next runs empty.
  UpdateWindow(window);
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT but -1 on an error, so a plain non-zero test would keep
  // looping on failure.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
