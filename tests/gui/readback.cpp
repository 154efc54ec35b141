// Reading the other process's window back: texts, states, rectangles and pixels.
#include "driver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace gui {

HWND control(HWND parent, int id) { return GetDlgItem(parent, id); }

std::string textOf(HWND window) {
  if (!window) return "<no window>";
  // WM_GETTEXT is carried across processes; GetWindowTextW would not ask an edit box.
  DWORD_PTR length = 0;
  // The time limit keeps a hung program from stalling the driver with it.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
    return "<window hung>";
  // WM_GETTEXT counts the terminator in the buffer size but not in its result, hence the extra
  // character here and the cut to copied afterwards.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(copied);
  return utf8(text);
}

std::string textOf(HWND parent, int id) { return textOf(control(parent, id)); }

bool enabled(HWND parent, int id) { return IsWindowEnabled(control(parent, id)) != FALSE; }

RECT clientRectOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

RECT childRect(HWND parent, int id) {
  RECT r{};
  HWND child = control(parent, id);
  // A place far off any window, so a missing control cannot pass for one at the origin when places
  // are compared.
  if (!child) return RECT{-9999, -9999, -9999, -9999};
  GetWindowRect(child, &r);
  // Maps both corners from screen coordinates to the parent's client coordinates, the ones
  // captureClient's pixels use.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT outerRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

std::string cueBannerOf(HWND edit) {
  // The cue text is not marshalled between processes: ask with a buffer in the program's
  // own memory and read it from there.
  DWORD pid = 0;
  GetWindowThreadProcessId(edit, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return "<cannot open the program>";
  // Room for 256 wide characters, the same count that is given to the message, the local string
  // and the final cut.
  const SIZE_T bytes = 256 * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  std::wstring text(256, L'\0');
  if (remote) {
    DWORD_PTR ok = 0;
    SendMessageTimeoutW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(remote), 256,
                        SMTO_ABORTIFHUNG, 2000, &ok);
    SIZE_T read = 0;
    ReadProcessMemory(process, remote, text.data(), bytes, &read);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  // Cuts at the first zero. Freshly committed memory is zeroed, so a control without a cue text
  // gives an empty string.
  text.resize(wcsnlen(text.c_str(), 256));
  return utf8(text);
}

// The predicate runs at least once, even with a limit of 0, and once more after the last sleep, so
// a call can outlast its limit by a step and the predicate's own time.
bool waitFor(const std::function<bool()>& pred, int timeout_ms, int step_ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  while (true) {
    if (pred()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(static_cast<DWORD>(step_ms));
  }
}

bool waitForText(HWND parent, int id, const std::string& want, int timeout_ms) {
  if (waitFor([&] { return textOf(parent, id) == want; }, timeout_ms)) return true;
  // Reads the control again after the timeout, so the report shows its latest text, and a text
  // that arrived just now is compared afresh.
  return checkEqual(textOf(parent, id), want, "text of control " + std::to_string(id));
}

// Pixels come from the screen, so another window lying over this one would be captured too. An
// empty client area gives a capture without pixels, for which pixelAt returns CLR_INVALID.
Capture captureClient(HWND window) {
  Capture capture;
  RECT client = clientRectOf(window);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  capture.width = client.right;
  capture.height = client.bottom;
  if (capture.width <= 0 || capture.height <= 0) return capture;
  // The screen as it shows the window: what a person sees, after every child has painted.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture.width;
  // A negative height stores the top row first, so pixel (x, y) sits at y * width + x, as pixelAt
  // expects.
  info.bmiHeader.biHeight = -capture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, capture.width, capture.height, screen, origin.x, origin.y, SRCCOPY);
  // GDI may batch its drawing; the flush makes sure the copy is done before the bits are read
  // directly.
  GdiFlush();
  const auto* p = static_cast<const DWORD*>(bits);
  // The bits belong to the bitmap, so they are copied out before it is deleted.
  capture.pixels.assign(p, p + static_cast<size_t>(capture.width) * capture.height);
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return capture;
}

COLORREF pixelAt(const Capture& capture, int x, int y) {
  if (x < 0 || y < 0 || x >= capture.width || y >= capture.height) return CLR_INVALID;
  const DWORD bgrx = capture.pixels[static_cast<size_t>(y) * capture.width + x];
  // The capture holds red in the third byte and COLORREF holds it in the lowest, so the channels
  // are swapped: 0x00C6CAD8 becomes RGB(0xC6, 0xCA, 0xD8).
  return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
}

// Captures the window as it stands, forces a full repaint, captures again and compares only the
// control's rectangle. The first capture must come before RedrawWindow, which would wipe out the
// stale content being looked for.
bool checkPaintedAsFresh(const Session& session, int id, const std::string& when) {
  Sleep(150);
  const Capture before = captureClient(session.main);
  RedrawWindow(session.main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(250);
  const Capture after = captureClient(session.main);
  const RECT r = childRect(session.main, id);
  // A pixel counts when some channel moved by more than 8, so slight differences in colour are let
  // through.
  int differ = 0;
  for (int y = std::max(0L, r.top); y < std::min<long>(r.bottom, before.height); ++y)
    for (int x = std::max(0L, r.left); x < std::min<long>(r.right, before.width); ++x)
      if (colourDistance(pixelAt(before, x, y), pixelAt(after, x, y)) > 8) ++differ;
  if (differ == 0) return true;
  fail(when + ": control " + std::to_string(id) + " on screen differs from a fresh paint in " +
       std::to_string(differ) + " pixels (old content left under the new)");
  return false;
}

bool saveBmp(const Capture& capture, const std::string& path) {
  FILE* file = _wfopen(wide(path).c_str(), L"wb");
  if (!file) return false;
  BITMAPFILEHEADER head{};
  BITMAPINFOHEADER info{};
  // Rows of 32-bit pixels need no padding, so 100 by 50 pixels take 20000 bytes, and the file
  // 20054 with its 54 bytes of headers.
  const DWORD bytes = static_cast<DWORD>(capture.pixels.size() * 4);
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info;
  head.bfSize = head.bfOffBits + bytes;
  info.biSize = sizeof info;
  info.biWidth = capture.width;
  // Matches the top-down order in which captureClient stores the rows.
  info.biHeight = -capture.height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  fwrite(&head, sizeof head, 1, file);
  fwrite(&info, sizeof info, 1, file);
  fwrite(capture.pixels.data(), 1, bytes, file);
  return fclose(file) == 0;
}

void screenshot(const Session& session, const std::string& name) {
  screenshotOf(session, session.main, name);
}

void screenshotOf(const Session& session, HWND window, const std::string& name) {
  // Without a folder for shots this does nothing, so cases can ask for pictures unconditionally.
  if (session.options.shots.empty() || !window) return;
  Sleep(150);
  const std::string path = session.options.shots + "\\" + name + ".bmp";
  if (saveBmp(captureClient(window), path)) note("screenshot: " + name + ".bmp");
}

std::string hexColour(COLORREF c) {
  if (c == CLR_INVALID) return "<outside>";
  // Room for the hash sign, six digits and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// The largest difference in a single channel, not a sum: #C6CAD8 against #C8CAD0 differs by 2, 0
// and 8, which gives 8. A point outside the capture yields 1 << 20, far beyond the tolerances
// used, even when both points are outside.
int colourDistance(COLORREF a, COLORREF b) {
  if (a == CLR_INVALID || b == CLR_INVALID) return 1 << 20;
  const int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b),
            db = GetBValue(a) - GetBValue(b);
  return std::max(std::max(std::abs(dr), std::abs(dg)), std::abs(db));
}

// t runs from 0, all a, to 255, all b, in integer steps that round down: 198 towards 36 at t = 128
// is (198 * 127 + 36 * 128) / 255 = 116. The clamp keeps a channel within a byte if t lies outside
// that range.
COLORREF blendColour(COLORREF a, COLORREF b, int t) {
  auto channel = [t](int x, int y) { return std::min(255, std::max(0, (x * (255 - t) + y * t) / 255)); };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

}  // namespace gui
