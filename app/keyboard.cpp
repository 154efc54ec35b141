#include "app/keyboard.h"

#include <map>

namespace quillmere {

namespace {

// The control that last had the focus in each top-level window: activation by the mouse or
// a disabled button (which loses the focus while a job runs) must not send the keyboard back
// to the start.
std::map<HWND, HWND>& lastFocus() {
  static std::map<HWND, HWND> controls;
  return controls;
}

bool isOurs(HWND root) {
  return root && (root == shell().main || root == shell().settings);
}

bool isOwnerDrawnButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  return lstrcmpiW(name, L"BUTTON") == 0 &&
         (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
}

bool usableChild(HWND root, HWND control) {
  return control && IsChild(root, control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

void focusControl(HWND root, HWND control) {
  if (!control) return;
  SetFocus(control);
  lastFocus()[root] = control;
  // As in a dialog, tabbing into a field selects what it holds, ready to be typed over.
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessageW(control, EM_SETSEL, 0, -1);
}

void moveFocus(HWND root, bool backwards) {
  HWND from = GetFocus();
  if (!from || !IsChild(root, from)) {
    // No control has the focus (the one that had it was disabled): go on from there.
    const auto known = lastFocus().find(root);
    from = known != lastFocus().end() && IsChild(root, known->second) ? known->second : nullptr;
  }
  focusControl(root, GetNextDlgTabItem(root, from, backwards ? TRUE : FALSE));
  // The keyboard is in use: from now on the focused button shows its mark.
  SendMessageW(root, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

}  // namespace

bool handleNavigationKey(const MSG& message) {
  // With no control focused (a disabled button lost it), keys come to the active window as
  // system keys; without Alt held (bit 29) they are plain keys all the same.
  const bool keyDown =
      message.message == WM_KEYDOWN ||
      (message.message == WM_SYSKEYDOWN && (message.lParam & (1L << 29)) == 0);
  if (!keyDown || !message.hwnd) return false;
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  if (!isOurs(root)) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  if (ctrl || alt) return false;
  HWND focus = GetFocus();
  if (!focus && message.wParam != VK_TAB) {
    // The focused button was disabled and lost the focus; the key goes back to it as if it
    // had kept it (Tab goes on from it below).
    const auto known = lastFocus().find(root);
    if (known == lastFocus().end() || !usableChild(root, known->second)) return false;
    focus = known->second;
    SetFocus(focus);
    if (message.wParam == VK_SPACE && isOwnerDrawnButton(focus)) {
      SendMessageW(root, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                   reinterpret_cast<LPARAM>(focus));
      return true;
    }
    // Any other key only brings the focus back; the next one goes to the control.
    if (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) return true;
  }
  switch (message.wParam) {
    case VK_TAB:
      moveFocus(root, GetKeyState(VK_SHIFT) < 0);
      return true;
    case VK_RETURN:
      // An owner-drawn button is never the default button, so Enter is given to it here;
      // Space is the button's own (pressed while held, clicked on release).
      if (usableChild(root, focus) && isOwnerDrawnButton(focus)) {
        SendMessageW(root, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focus));
        return true;
      }
      return false;
    case VK_ESCAPE:
      if (root == shell().settings) {
        // The same as the close box: the fields are kept and saved.
        SendMessageW(root, WM_CLOSE, 0, 0);
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool keepChildFocus(HWND window, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) lastFocus()[window] = focus;
      }
      return false;  // the default handling still activates the window
    case WM_SETFOCUS: {
      const auto known = lastFocus().find(window);
      HWND target = known != lastFocus().end() ? known->second : nullptr;
      if (!usableChild(window, target)) target = GetNextDlgTabItem(window, nullptr, FALSE);
      if (!target) return false;
      lastFocus()[window] = target;
      SetFocus(target);
      return true;
    }
    case WM_NCDESTROY:
      lastFocus().erase(window);
      return false;
    default:
      return false;
  }
}

void noteFocus(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  if (isOurs(root)) lastFocus()[root] = control;
}

void focusReturnsTo(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  if (!isOurs(root) || GetFocus() || GetActiveWindow() != root) return;
  const auto known = lastFocus().find(root);
  if (known != lastFocus().end() && known->second == control) SetFocus(control);
}

}  // namespace quillmere
