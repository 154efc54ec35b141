// Real input, as a person gives it: the pointer moves to a control and clicks, keys are typed.
#include "driver.h"

#include <cstdlib>

namespace gui {
namespace {

void sendMouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

POINT centreOf(HWND parent, int id) {
  RECT r{};
  GetWindowRect(control(parent, id), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

void bringForward(HWND window) {
  SetForegroundWindow(window);
  Sleep(50);
}

void moveMouseTo(int x, int y) {
  SetCursorPos(x, y);
  // A relative move of zero makes the move an input event, so hover tracking sees it.
  sendMouse(MOUSEEVENTF_MOVE);
  Sleep(60);
}

void clickAt(int x, int y) {
  // Two clicks on one spot within the double-click time are a double click, which an
  // owner-drawn button reports as such instead of as a second press: a person pressing a
  // button twice lets the first press settle.
  static ULONGLONG lastTime = 0;
  static POINT last{-1000, -1000};
  const ULONGLONG since = GetTickCount64() - lastTime;
  const ULONGLONG doubleClick = GetDoubleClickTime() + 60;
  if (std::abs(x - last.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
      std::abs(y - last.y) <= GetSystemMetrics(SM_CYDOUBLECLK) && since < doubleClick)
    Sleep(static_cast<DWORD>(doubleClick - since));
  moveMouseTo(x, y);
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  Sleep(40);
  sendMouse(MOUSEEVENTF_LEFTUP);
  lastTime = GetTickCount64();
  last = POINT{x, y};
  Sleep(120);
}

void clickControl(HWND parent, int id) {
  // A person clicks what is in front: bring the control's window forward first.
  HWND top = GetAncestor(parent, GA_ROOT);
  if (GetForegroundWindow() != top) bringForward(top);
  const POINT p = centreOf(parent, id);
  clickAt(p.x, p.y);
}

void pressMouseOn(HWND parent, int id) {
  const POINT p = centreOf(parent, id);
  moveMouseTo(p.x, p.y);
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  Sleep(150);
}

void releaseMouse() {
  sendMouse(MOUSEEVENTF_LEFTUP);
  Sleep(100);
}

void dragCorner(HWND window, int dx, int dy) {
  const RECT outer = outerRect(window);
  const int x = outer.right - 2, y = outer.bottom - 2;
  moveMouseTo(x, y);
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  Sleep(100);
  for (int step = 1; step <= 8; ++step) moveMouseTo(x + dx * step / 8, y + dy * step / 8);
  sendMouse(MOUSEEVENTF_LEFTUP);
  Sleep(300);
}

void typeText(const std::string& utf8_text) {
  for (wchar_t c : wide(utf8_text)) {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wScan = keys[1].ki.wScan = c;
    keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
    keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof keys[0]);
    Sleep(15);
  }
  Sleep(100);
}

void pressKey(WORD vk) {
  INPUT keys[2]{};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = vk;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof keys[0]);
  Sleep(60);
}

void pressShifted(WORD vk, int settle_ms) {
  INPUT keys[4]{};
  for (auto& k : keys) k.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_SHIFT;
  keys[1].ki.wVk = vk;
  keys[2].ki.wVk = vk;
  keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
  keys[3].ki.wVk = VK_SHIFT;
  keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, keys, sizeof keys[0]);
  Sleep(settle_ms);
}

void selectAllAndType(HWND parent, int id, const std::string& utf8_text) {
  clickControl(parent, id);
  // Ctrl+A is not an edit box shortcut everywhere: Home, then Shift+End selects the line.
  pressKey(VK_HOME);
  pressShifted(VK_END, 60);
  pressKey(VK_DELETE);
  typeText(utf8_text);
}

}  // namespace gui
