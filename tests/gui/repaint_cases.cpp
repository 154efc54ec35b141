// What the screen shows after the window changes size or DPI, read as it is, with nothing
// forcing a repaint first: the controls that blend into the window's gradient must follow
// the new gradient, and no text of an old layout may stay behind.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "driver.h"

namespace gui {

bool sendDpiChange(HWND window, int dpi, const RECT& suggested);

namespace {

const COLORREF BackgroundTop = RGB(0xC6, 0xCA, 0xD8);
const COLORREF BackgroundBottom = RGB(0x24, 0x12, 0x3E);

constexpr int StatusLineId = 1008, VersionLabelId = 1009, CloseButtonId = 1018;

COLORREF backgroundAt(int client_height, int y) {
  if (client_height < 2) return BackgroundBottom;
  return blendColour(BackgroundTop, BackgroundBottom,
                     std::clamp(y * 255 / (client_height - 1), 0, 255));
}

std::string at(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// The pixels of the gradient-blended controls that show the window's background: the Close
// button's four corners (outside its rounded face) and the right end of StatusLine and of
// VersionLabel, past their short texts.
void probeGradientChildren(const Session& session, const std::string& when) {
  const int h = clientRectOf(session.main).bottom;
  const Capture shot = captureClient(session.main);
  const RECT close = childRect(session.main, CloseButtonId);
  const RECT status = childRect(session.main, StatusLineId);
  const RECT version = childRect(session.main, VersionLabelId);
  struct Probe {
    const char* what;
    int x, y;
  };
  const int status_mid = (status.top + status.bottom) / 2;
  const int version_mid = (version.top + version.bottom) / 2;
  const Probe probes[] = {
      {"Close button, top-left corner", close.left, close.top},
      {"Close button, top-right corner", close.right - 1, close.top},
      {"Close button, bottom-left corner", close.left, close.bottom - 1},
      {"Close button, bottom-right corner", close.right - 1, close.bottom - 1},
      {"StatusLine, right end, top", status.right - 4, status.top + 1},
      {"StatusLine, right end, middle", status.right - 4, status_mid},
      {"StatusLine, right end, bottom", status.right - 4, status.bottom - 2},
      {"VersionLabel, right end", version.right - 4, version_mid},
  };
  for (const Probe& p : probes) {
    const COLORREF got = pixelAt(shot, p.x, p.y);
    const COLORREF want = backgroundAt(h, p.y);
    // GradientFill rounds on its own terms: a step or two off the integer blend is fine; an
    // old gradient is ten steps or more away after any of these changes.
    check(colourDistance(got, want) <= 3, when + ": " + p.what + " at " + at(p.x, p.y) + " shows " +
                                              hexColour(got) + ", the background there is " +
                                              hexColour(want) + " (client height " +
                                              std::to_string(h) + ")");
  }
}

// The window as it stands against a fresh paint of all of it: text left from an old layout,
// or a child still showing an old gradient, differs. Reported by the control it lies in.
void checkWholeWindowFresh(const Session& session, HWND window, const std::string& when) {
  Sleep(200);
  const Capture before = captureClient(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);
  const Capture after = captureClient(window);
  if (before.width != after.width || before.height != after.height) {
    fail(when + ": the window changed size while it was read");
    return;
  }
  // A blinking caret differs from one capture to the next: its rectangle is left out.
  RECT caret{};
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndCaret) {
    caret = info.rcCaret;
    MapWindowPoints(info.hwndCaret, window, reinterpret_cast<POINT*>(&caret), 2);
    InflateRect(&caret, 1, 1);
  }
  RECT box{before.width, before.height, -1, -1};
  int differ = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x)
      if (!PtInRect(&caret, POINT{x, y}) &&
          colourDistance(pixelAt(before, x, y), pixelAt(after, x, y)) > 8) {
        ++differ;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  if (differ == 0) return;
  fail(when + ": " + std::to_string(differ) + " pixels differ from a fresh paint, within " +
       at(box.left, box.top) + "-" + at(box.right, box.bottom));
  screenshot(session, "stale-" + std::to_string(session.dpi));
}

void awayFromButtons(const Session& session) {
  const RECT outer = outerRect(session.main);
  moveMouseTo(outer.left + 4, outer.bottom + 40);
  Sleep(200);
}

void resizeCase(Session& session) {
  if (!startApp(session)) return;
  auto s = [&](int n) { return scalePx(n, session.dpi); };
  awayFromButtons(session);
  probeGradientChildren(session, "at start-up");

  // Taller only: no control moves, yet the gradient behind them changes.
  bringForward(session.main);
  const RECT before = childRect(session.main, CloseButtonId);
  const int width = clientRectOf(session.main).right;
  dragCorner(session.main, 0, s(90));
  awayFromButtons(session);
  checkEqual(clientRectOf(session.main).right, width, "client width after a height-only resize");
  check(clientRectOf(session.main).bottom > s(600), "the drag made the window taller");
  const RECT after = childRect(session.main, CloseButtonId);
  check(EqualRect(&before, &after) != FALSE, "the Close button stays put when only the height changes");
  probeGradientChildren(session, "after a height-only resize");

  // Far smaller than allowed: the window stops at its minimum size.
  dragCorner(session.main, -s(400), -s(400));
  awayFromButtons(session);
  const RECT outer = outerRect(session.main);
  checkEqual(outer.right - outer.left, s(680), "minimum window width");
  checkEqual(outer.bottom - outer.top, s(600), "minimum window height");
  probeGradientChildren(session, "at the minimum size");
  screenshot(session, "repaint-minimum");
}

// The design's places of the settings window's controls, worked out here.
std::map<int, RECT> expectedSettingsLayout(int dpi) {
  auto s = [dpi](int n) { return scalePx(n, dpi); };
  auto box = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
  return {
      {2006, box(s(20), s(16), s(400), s(18))},
      {2001, box(s(20), s(36), s(404), s(28))},
      {2007, box(s(20), s(74), s(400), s(18))},
      {2002, box(s(20), s(94), s(404), s(28))},
      {2008, box(s(20), s(132), s(400), s(18))},
      {2003, box(s(20), s(152), s(404) - s(8) - s(32), s(32))},
      {2009, box(s(20) + s(404) - s(32), s(152), s(32), s(32))},
      {2005, box(s(20), s(196), s(460), s(44))},
      {2004, box(s(20), s(248), s(120), s(34))},
  };
}

std::string rectText(const RECT& r) { return at(r.left, r.top) + "-" + at(r.right, r.bottom); }

void checkPlaces(HWND window, const std::map<int, RECT>& want, const std::string& when) {
  for (const auto& [id, place] : want) {
    const RECT got = childRect(window, id);
    if (!EqualRect(&got, &place))
      fail(when + ": control " + std::to_string(id) + " at " + rectText(got) + ", want " + rectText(place));
  }
}

// The outer rectangle Windows would suggest for the window at a new DPI: the same top-left
// corner, the client area scaled. Wine draws the frame for its own DPI whatever the window's,
// so the frame is the one the window has now.
RECT suggestedFor(HWND window, int client_w, int client_h, int dpi) {
  (void)dpi;
  const RECT outer = outerRect(window), client = clientRectOf(window);
  const int frame_w = (outer.right - outer.left) - client.right;
  const int frame_h = (outer.bottom - outer.top) - client.bottom;
  return RECT{outer.left, outer.top, outer.left + client_w + frame_w, outer.top + client_h + frame_h};
}

void dpiChangeCase(Session& session) {
  if (!startApp(session)) return;
  awayFromButtons(session);
  const std::map<int, RECT> places96 = expectedMainLayout(clientRectOf(session.main).right, 96);

  // The settings window follows a DPI change of its own: new size, new places, nothing stale,
  // and the main window stays as it was.
  bringForward(session.main);
  clickControl(session.main, 1003);
  HWND settings = nullptr;
  waitFor([&] { return (settings = findWindowOf(session.app.dwProcessId, L"OrbisdaleQuillmereSettings")) != nullptr; }, 5000);
  if (!check(settings != nullptr, "the gear opens the settings window")) return;
  Sleep(200);
  checkPlaces(settings, expectedSettingsLayout(96), "settings window at 96 DPI");
  const int to = 144;
  if (!sendDpiChange(settings, to, suggestedFor(settings, scalePx(500, to), scalePx(360, to), to))) return;
  Sleep(300);
  const RECT settings_client = clientRectOf(settings);
  checkEqual(settings_client.right, scalePx(500, to), "settings client width after its DPI change");
  checkEqual(settings_client.bottom, scalePx(360, to), "settings client height after its DPI change");
  checkPlaces(settings, expectedSettingsLayout(to), "settings window after its DPI change");
  checkWholeWindowFresh(session, settings, "settings window after its DPI change");
  screenshot(session, "dpi-changed-settings");
  checkPlaces(session.main, places96, "main window after the settings window's DPI change");
  PostMessageW(settings, WM_CLOSE, 0, 0);
  waitFor([&] { return IsWindow(settings) == FALSE; }, 5000);

  // A status text on screen, so that a label left in its old place with its old font shows.
  clickControl(session.main, 1002);  // Unbind
  waitFor([&] { return !textOf(session.main, StatusLineId).empty(); }, 3000);
  awayFromButtons(session);

  // The main window moved to a monitor at 150 %: Windows suggests the scaled rectangle.
  if (!sendDpiChange(session.main, to, suggestedFor(session.main, scalePx(760, to), scalePx(600, to), to))) return;
  session.dpi = to;
  Sleep(300);
  const RECT client = clientRectOf(session.main);
  checkEqual(client.right, scalePx(760, to), "client width after the DPI change");
  checkEqual(client.bottom, scalePx(600, to), "client height after the DPI change");
  checkPlaces(session.main, expectedMainLayout(client.right, to), "main window after the DPI change");
  probeGradientChildren(session, "after the DPI change");
  screenshot(session, "dpi-changed-main");
  checkWholeWindowFresh(session, session.main, "main window after the DPI change");
}

}  // namespace

// Wine does not move a window between monitors of different DPIs, so the message Windows
// sends then is sent here as Windows sends it: the new DPI and the suggested rectangle, the
// rectangle in the program's own memory.
bool sendDpiChange(HWND window, int dpi, const RECT& suggested) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return check(false, "the program can be opened to hand it a DPI change");
  void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE);
  SIZE_T written = 0;
  const bool put = remote && WriteProcessMemory(process, remote, &suggested, sizeof suggested, &written);
  DWORD_PTR result = 0;
  const bool sent = put && SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                               reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                               5000, &result) != 0;
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return check(sent, "the DPI change reached the window");
}

double contrastRatio(COLORREF a, COLORREF b) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const auto luminance = [&](COLORREF c) {
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void registerRepaintCases(std::vector<Case>& cases) {
  cases.push_back({"repaint-resize", resizeCase, 96});
  cases.push_back({"repaint-resize-144", resizeCase, 144});
  cases.push_back({"repaint-dpi-change", dpiChangeCase, 96});
}

}  // namespace gui
