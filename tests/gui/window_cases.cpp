// The main window itself: layout at start-up and after resizing, the size limits, minimising,
// the painting, and the single running copy.
#include <cstdio>

#include "driver.h"

namespace gui {
namespace {

// Expected colours for the painting case. Each Top and Bottom pair holds the two ends of a
// vertical gradient; the Hot pair is for the button under the mouse.
const COLORREF BackgroundTop = RGB(0xC6, 0xCA, 0xD8);
const COLORREF BackgroundBottom = RGB(0x24, 0x12, 0x3E);
const COLORREF PanelFill = RGB(0x36, 0x26, 0x58);
const COLORREF PanelBorder = RGB(0xC6, 0xBE, 0xDC);
const COLORREF TitleUnderline = RGB(0x5C, 0x30, 0x96);
const COLORREF FaceTop = RGB(0xE2, 0xE0, 0xEC);
const COLORREF FaceBottom = RGB(0x84, 0x60, 0xBA);
const COLORREF HotTop = RGB(0xE7, 0xE6, 0xEF);
const COLORREF HotBottom = RGB(0x92, 0x72, 0xC2);

// Four 32-bit longs take at most 11 characters each, so with 7 of punctuation and the terminator
// the text needs 52 of the 80.
std::string rectText(const RECT& r) {
  char text[80];
  std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

// Reads the client width afresh and asks for the layout that belongs to it, so the same check
// serves at whatever size the window has now. Rectangles must match to the pixel, and the message
// names the control, the width and the DPI.
void checkLayout(const Session& session, const std::string& when) {
  const RECT client = clientRectOf(session.main);
  for (const auto& [id, want] : expectedMainLayout(client.right, session.dpi)) {
    const RECT got = childRect(session.main, id);
    if (!EqualRect(&got, &want)) {
      fail(when + ": control " + std::to_string(id) + " at " + rectText(got) + ", want " +
           rectText(want) + " (client width " + std::to_string(client.right) + ", " +
           std::to_string(session.dpi) + " DPI)");
    }
  }
}

// Takes one window through three sizes in turn: start-up, wider, minimum. Each drag starts from
// the size the step before left, so the order matters.
void layoutCase(Session& session) {
  // The design's own figure for the start-up size: the layout ends at y = 552 at 96 DPI.
  checkEqual(expectedMainLayout(760, 96).at(1018).bottom, 552, "bottom of the expected layout at 760, 96 DPI");
  if (!startApp(session)) return;
  const int s760 = scalePx(760, session.dpi), s600 = scalePx(600, session.dpi);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  const RECT client = clientRectOf(session.main);
  checkEqual(client.right, s760, "start-up client width");
  checkEqual(client.bottom, s600, "start-up client height");
  checkEqual(textOf(session.main), "Quillmere", "window title");
  const LONG style = GetWindowLongW(session.main, GWL_STYLE);
  check((style & WS_MAXIMIZEBOX) == 0, "the window has no maximise box");
  check((style & WS_THICKFRAME) != 0 && (style & WS_MINIMIZEBOX) != 0,
        "the window has a sizing border and a minimise box");
  checkLayout(session, "start-up");
  screenshot(session, "layout-" + std::to_string(session.dpi) + "-start");

  bringForward(session.main);
  dragCorner(session.main, scalePx(173, session.dpi), scalePx(41, session.dpi));
  const RECT wider = clientRectOf(session.main);
  // Only growth is asked for, not an exact width; checkLayout then works from whatever width came
  // out.
  check(wider.right > s760, "dragging the corner made the window wider (client width " +
                                std::to_string(wider.right) + ")");
  checkLayout(session, "after resizing");
  // The three buttons of the row stay equal at every width.
  const RECT a = childRect(session.main, 1005), b = childRect(session.main, 1006),
             c = childRect(session.main, 1007);
  check(a.right - a.left == b.right - b.left && b.right - b.left == c.right - c.left,
        "the button row keeps three equal buttons after resizing");
  screenshot(session, "layout-" + std::to_string(session.dpi) + "-wider");

  // Far smaller than allowed: the size limits hold the window at its minimum.
  dragCorner(session.main, -scalePx(700, session.dpi), -scalePx(500, session.dpi));
  // The limits are measured on the outer window, frame included, unlike the start-up size above,
  // which is the client area. At 96 DPI a client width of about 933 less 700 is far below 680, so
  // the limit must step in.
  const RECT outer = outerRect(session.main);
  checkEqual(outer.right - outer.left, scalePx(680, session.dpi), "minimum window width");
  checkEqual(outer.bottom - outer.top, scalePx(600, session.dpi), "minimum window height");
  checkLayout(session, "at the minimum size");
}

void minimiseCase(Session& session) {
  if (!startApp(session)) return;
  // Taken before minimising, to compare with the position afterwards: a minimised window has no
  // client area to speak of, and a layout run against it would move the controls.
  const RECT before = childRect(session.main, 1001);
  // The minimise box sends this command.
  PostMessageW(session.main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // PostMessageW only queues the command, so the state has to be waited for before it is checked.
  waitFor([&] { return IsIconic(session.main) != FALSE; }, 3000);
  check(IsIconic(session.main) != FALSE, "the window is minimised");
  const RECT minimised = childRect(session.main, 1001);
  check(EqualRect(&before, &minimised) != FALSE,
        "minimising left the controls where they were (ConnectButton now at " +
            rectText(minimised) + ", was " + rectText(before) + ")");
  // Put a control out of place while minimised: only a layout on restoring puts it back.
  SetWindowPos(control(session.main, 1001), nullptr, 0, 0, 5, 5, SWP_NOZORDER | SWP_NOACTIVATE);
  PostMessageW(session.main, WM_SYSCOMMAND, SC_RESTORE, 0);
  waitFor([&] { return IsIconic(session.main) == FALSE; }, 3000);
  // The window can stop being iconic before its controls are back in place; the pause leaves time
  // for that.
  Sleep(200);
  // Fails on control 1001 if restoring runs no layout, as it would still be 5 by 5 at the corner.
  checkLayout(session, "after restoring");
}

// Compares single pixels of captures with computed colours in three states of the button: at rest,
// under the mouse and pressed. The pointer's place decides the state, so each capture follows its
// own mouse step.
void paintingCase(Session& session) {
  if (!startApp(session)) return;
  const int W = clientRectOf(session.main).right;
  const int h = clientRectOf(session.main).bottom;
  auto s = [&](int n) { return scalePx(n, session.dpi); };
  // Away from the pointer, so no button is hot.
  RECT outer = outerRect(session.main);
  moveMouseTo(outer.left + 4, outer.bottom + 40);
  // Time for the window to repaint without a hot button before the capture.
  Sleep(300);
  Capture shot = captureClient(session.main);
  screenshot(session, "paint-" + std::to_string(session.dpi));

  // A client pixel, the colour wanted there, and the greatest colourDistance from it that still
  // passes.
  struct Probe {
    const char* what;
    int x, y;
    COLORREF want;
    int tolerance;
  };
  // Weight 0 is the top row and 255 the last one. With h = 600, the middle row gives 300 * 255 /
  // 599 = 127.
  auto backgroundAt = [&](int y) { return blendColour(BackgroundTop, BackgroundBottom, y * 255 / (h - 1)); };
  // Panel tops are added up from parts scaled one by one, since scaling the sum could round
  // differently. At 96 DPI this gives 94, and name_top 94 + 128 + 14 = 236.
  const int wallet_top = s(78) + s(16);
  const int name_top = wallet_top + s(128) + s(14);
  const RECT install = childRect(session.main, 1005);
  const int bh = install.bottom - install.top;
  const int bx = install.left + s(20);
  // Row counts from the top of the button. The end colours are parameters so that the hot and
  // pressed checks below can reuse the blend.
  auto face = [&](COLORREF top, COLORREF bottom, int row) {
    return blendColour(top, bottom, row * 255 / (bh - 1));
  };
  // GradientFill interpolates on its own terms: a step or two off the integer blend is fine.
  const std::vector<Probe> probes = {
      {"background, top row", 5, 0, backgroundAt(0), 3},
      {"background, middle row", 5, h / 2, backgroundAt(h / 2), 3},
      {"background, bottom row", 5, h - 1, backgroundAt(h - 1), 3},
      {"wallet panel fill", W / 2, wallet_top + s(6), PanelFill, 1},
      {"wallet panel top border", W / 2, wallet_top, PanelBorder, 1},
      {"name panel fill", W / 2, name_top + s(8), PanelFill, 1},
      {"name panel left border", s(18), name_top + s(60), PanelBorder, 1},
      {"title underline", s(100), s(50), TitleUnderline, 1},
      {"button face, near the top", bx, install.top + 3, face(FaceTop, FaceBottom, 3), 1},
      {"button face, near the bottom", bx, install.bottom - 4, face(FaceTop, FaceBottom, bh - 4), 1},
  };
  for (const Probe& p : probes) {
    const COLORREF got = pixelAt(shot, p.x, p.y);
    check(colourDistance(got, p.want) <= p.tolerance,
          std::string(p.what) + " at (" + std::to_string(p.x) + "," + std::to_string(p.y) +
              "): " + hexColour(got) + ", want " + hexColour(p.want));
  }

  // The face under the mouse lightens.
  bringForward(session.main);
  // childRect gives client coordinates while the mouse moves in screen coordinates, hence the
  // conversion.
  POINT centre{(install.left + install.right) / 2, (install.top + install.bottom) / 2};
  ClientToScreen(session.main, &centre);
  moveMouseTo(centre.x, centre.y);
  Sleep(300);
  shot = captureClient(session.main);
  // Row 3 and row bh - 4 lie equally far from the two ends, clear of the edge.
  for (int row : {3, bh - 4}) {
    const COLORREF got = pixelAt(shot, bx, install.top + row);
    const COLORREF want = face(HotTop, HotBottom, row);
    // HotTop differs from FaceTop by 5, 6 and 3 in the channels, so a tolerance of 1 still tells a
    // hot face from a resting one.
    check(colourDistance(got, want) <= 1, "hot face row " + std::to_string(row) + ": " +
                                              hexColour(got) + ", want " + hexColour(want));
  }
  // Pressed: the face flips. Released away from the button, so nothing is started.
  pressMouseOn(session.main, 1005);
  Sleep(200);
  shot = captureClient(session.main);
  screenshot(session, "paint-pressed-" + std::to_string(session.dpi));
  for (int row : {3, bh - 4}) {
    const COLORREF got = pixelAt(shot, bx, install.top + row);
    // The same hot colours with the ends swapped, because the pointer is still on the button.
    const COLORREF want = face(HotBottom, HotTop, row);
    check(colourDistance(got, want) <= 1, "pressed face row " + std::to_string(row) + ": " +
                                              hexColour(got) + ", want " + hexColour(want));
  }
  // The move must come before the release: letting go over the button would be a click and start
  // its job.
  moveMouseTo(outer.left + 4, outer.bottom + 40);
  releaseMouse();
  Sleep(300);
  checkEqual(textOf(session.main, 1008), "", "a press released away from the button starts nothing");
}

// The first copy is minimised beforehand, so that its restoring can only be the effect of the
// second start.
void singleInstanceCase(Session& session) {
  if (!startApp(session)) return;
  PostMessageW(session.main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  waitFor([&] { return IsIconic(session.main) != FALSE; }, 3000);
  checkEqual(startSecondCopy(session), 0, "exit code of the second copy");
  waitFor([&] { return IsIconic(session.main) == FALSE; }, 3000);
  check(IsIconic(session.main) == FALSE, "the second start restored the first copy");
  check(GetForegroundWindow() == session.main, "the second start made the first copy the foreground window");
  // Counts over all processes and includes hidden windows, unlike findWindowOf, so a second copy
  // that made its window without showing it would be counted too.
  int windows = 0;
  EnumWindows(
      [](HWND w, LPARAM count) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (wcscmp(name, L"OrbisdaleQuillmereShell") == 0) ++*reinterpret_cast<int*>(count);
        // TRUE goes on to the next window; stopping at the first match could never count two.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  checkEqual(windows, 1, "windows of class OrbisdaleQuillmereShell");
}

}  // namespace

// The number is the DPI a case runs at. Layout and painting run at 96 and 144 through the same
// functions, which scale their figures by session.dpi and put it in the screenshot names to keep
// the runs apart.
void registerWindowCases(std::vector<Case>& cases) {
  cases.push_back({"layout-96", layoutCase, 96});
  cases.push_back({"layout-144", layoutCase, 144});
  cases.push_back({"minimise-restore", minimiseCase, 96});
  cases.push_back({"painting-96", paintingCase, 96});
  cases.push_back({"painting-144", paintingCase, 144});
  cases.push_back({"single-instance", singleInstanceCase, 96});
}

}  // namespace gui
