/*
 * Holds the single Shell instance and wraps the Win32 calls that read, write and create controls.
 * Callers pass and receive UTF-8, converted at the call. Scaling and child creation read the
 * shared dpi and instance fields, so those must be set first.
 */
#include "app/win_shell.h"

#include <vector>

#include "app/dpi_scale.h"
#include "core/ascii_text.h"
#include "platform/utf8_wide.h"

namespace quillmere {

Shell& shell() {
  static Shell state;
  return state;
}

int px(int n) {
  return scalePx(n, shell().dpi);
}

COLORREF colorRef(Rgb colour) {
  return RGB(colour.r, colour.g, colour.b);
}

std::string rawControlText(HWND parent, int id) {
  HWND control = GetDlgItem(parent, id);
  if (!control) return {};
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  // One element more for the terminating null, which GetWindowTextW counts in its limit.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const int got = GetWindowTextW(control, buffer.data(), length + 1);
  // The view is cut to the count really copied, since GetWindowTextLengthW may report more than
  // the text holds.
  return platform::wideToUtf8(
      std::wstring_view(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0));
}

std::string controlText(HWND parent, int id) {
  return trimSpaces(rawControlText(parent, id));
}

void setControlText(HWND parent, int id, std::string_view text) {
  SetWindowTextW(GetDlgItem(parent, id), platform::utf8ToWide(text).c_str());
}

HWND createChild(HWND parent, DWORD exStyle, const wchar_t* className, std::string_view text,
                 DWORD style, int id, HFONT font) {
  // Placed later by the layout; a dummy rectangle until then.
  HWND child = CreateWindowExW(exStyle, className, platform::utf8ToWide(text).c_str(),
                               WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), shell().instance,
                               nullptr);
  // A null font leaves the control with its default one; FALSE asks for no immediate redraw.
  if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

}  // namespace quillmere
