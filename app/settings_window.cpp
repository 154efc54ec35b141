/*
 * Runs the settings window, of which at most one is open at a time, and carries its fields into
 * the shared site settings. openSettingsWindow creates it hidden, gives it fonts and controls,
 * corrects it for its monitor's DPI and only then shows it. The title bar's close and the Close
 * button both end in closeSettings, which reads the fields, saves them, overwrites the password
 * field and destroys the window, in that order. Shell's settings handle tells whether the window
 * exists, and look() holds its DPI and fonts, which drawing code elsewhere reads through
 * settingsWindowDpi.
 */
#include "app/settings_window.h"

#include <commctrl.h>

#include <string>

#include "app/dpi_scale.h"
#include "app/jobs.h"
#include "app/keyboard.h"
#include "app/painting.h"
#include "app/settings_layout.h"
#include "app/wide_text.h"
#include "platform/utf8_wide.h"
#include "site/site_settings.h"

namespace quillmere {

namespace {

// The same two styles go to CreateWindowExW and to the size calculation in outerAt; if they
// differed, the client area would come out at the wrong size. WS_VISIBLE is left out, so the
// window stays hidden until ShowWindow.
constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD WindowExStyle = WS_EX_DLGMODALFRAME;
constexpr DWORD EditStyle = WS_TABSTOP | ES_AUTOHSCROLL;
// U+2022, the round bullet.
constexpr wchar_t MaskCharacter = 0x2022;

// setFonts walks these three lists. A new control has to be in one of them, or after a DPI change
// it would still hold a font that applyDpi has deleted.
constexpr int LabelIds[] = {SiteLabel, UserLabel, PasswordLabel, PasswordNote};
constexpr int EditIds[] = {SiteEdit, UserEdit, PasswordEdit};
constexpr int ButtonIds[] = {EyeButton, SettingsCloseButton};

// The window follows the DPI of its own monitor, which need not be the main window's, so it
// keeps its own fonts for it; they live as long as the window.
struct SettingsLook {
  int dpi = BaseDpi;
  HFONT body = nullptr, small = nullptr;
};

SettingsLook& look() {
  // One shared state is enough because only one settings window exists at a time.
  static SettingsLook state;
  return state;
}

void deleteFonts(SettingsLook& l) {
  if (l.body) DeleteObject(l.body);
  if (l.small) DeleteObject(l.small);
  // Cleared so that a second call does nothing: WM_NCDESTROY deletes the fonts, and the next
  // opening calls this again before making new ones.
  l.body = l.small = nullptr;
}

void place(HWND window, int id, const Box& box) {
  // FALSE holds back the repaint for each control; applyDpi redraws everything once at the end,
  // and at creation the window is still hidden.
  MoveWindow(GetDlgItem(window, id), box.x, box.y, box.width, box.height, FALSE);
}

void setFonts(HWND window, HFONT body, HFONT small) {
  for (int id : LabelIds)
    SendMessageW(GetDlgItem(window, id), WM_SETFONT, reinterpret_cast<WPARAM>(small), FALSE);
  for (int id : EditIds)
    SendMessageW(GetDlgItem(window, id), WM_SETFONT, reinterpret_cast<WPARAM>(body), FALSE);
  for (int id : ButtonIds)
    SendMessageW(GetDlgItem(window, id), WM_SETFONT, reinterpret_cast<WPARAM>(body), FALSE);
}

void placeControls(HWND window, int dpi) {
  const SettingsLayout l = layoutSettingsWindow(dpi);
  place(window, SiteLabel, l.siteLabel);
  place(window, SiteEdit, l.siteEdit);
  place(window, UserLabel, l.userLabel);
  place(window, UserEdit, l.userEdit);
  place(window, PasswordLabel, l.passwordLabel);
  place(window, PasswordEdit, l.passwordEdit);
  place(window, EyeButton, l.eye);
  place(window, PasswordNote, l.note);
  place(window, SettingsCloseButton, l.close);
}

// Takes a DPI: new fonts (the old ones go once no control holds them), the window moved to
// the given outer rectangle, the controls placed again, and everything painted afresh.
void applyDpi(HWND window, int dpi, const RECT& outer) {
  SettingsLook& l = look();
  // Keeps the old handles, since the members are overwritten before the controls have let go of
  // them.
  SettingsLook old = l;
  // Has to be set before the redraw, because drawOwnerButton scales its corners and icons by this
  // value.
  l.dpi = dpi;
  l.body = createBodyFont(dpi);
  l.small = createSmallFont(dpi);
  setFonts(window, l.body, l.small);
  deleteFonts(old);
  SetWindowPos(window, nullptr, outer.left, outer.top, outer.right - outer.left,
               outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  placeControls(window, dpi);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The outer rectangle at the given top-left corner for the client area at a DPI.
RECT outerAt(int left, int top, int dpi) {
  const SettingsLayout l = layoutSettingsWindow(dpi);
  RECT outer{0, 0, l.clientWidth, l.clientHeight};
  AdjustWindowRectExForDpi(&outer, WindowStyle, FALSE, WindowExStyle, static_cast<UINT>(dpi));
  // The adjusted rectangle starts at negative coordinates, so its size is taken by subtraction. If
  // the frame adds 8 pixels at the sides and bottom and 31 at the top, a 500 by 360 client area
  // becomes {-8, -31, 508, 368}, and the window is 516 by 399 from the given corner.
  return {left, top, left + outer.right - outer.left, top + outer.bottom - outer.top};
}

void setCue(HWND window) {
  // The password field opens empty even when a password is stored, so this hint is what tells the
  // two cases apart. TRUE keeps it visible while the empty field has the focus.
  const wchar_t* cue =
      siteSettings().pass.empty() ? L"From Application Passwords" : L"Saved on this PC";
  SendMessageW(GetDlgItem(window, PasswordEdit), EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(cue));
}

void createControls(HWND window) {
  const SettingsLook& s = look();
  const SiteSettings& settings = siteSettings();
  const DWORD label = SS_NOPREFIX | SS_ENDELLIPSIS;
  createChild(window, 0, L"STATIC", "Site", label, SiteLabel, s.small);
  createChild(window, WS_EX_CLIENTEDGE, L"EDIT", settings.site, EditStyle, SiteEdit, nullptr);
  createChild(window, 0, L"STATIC", "WordPress user", label, UserLabel, s.small);
  createChild(window, WS_EX_CLIENTEDGE, L"EDIT", settings.user, EditStyle, UserEdit, nullptr);
  createChild(window, 0, L"STATIC", "Application password", label, PasswordLabel, s.small);
  // Starts empty on purpose: the stored password enters the control only when flipPassword is
  // asked to show it.
  createChild(window, WS_EX_CLIENTEDGE, L"EDIT", "", EditStyle | ES_PASSWORD, PasswordEdit,
              nullptr);
  // The eye draws no text; its window text is its name for screen readers.
  createChild(window, 0, L"BUTTON", "Show password", BS_OWNERDRAW | WS_TABSTOP, EyeButton, s.body);
  createChild(window, 0, L"STATIC",
              "Not the site login. On your profile, Application Passwords, paste the one "
              "WordPress shows.",
              SS_NOPREFIX, PasswordNote, s.small);
  createChild(window, 0, L"BUTTON", "Close", BS_OWNERDRAW | WS_TABSTOP, SettingsCloseButton,
              s.body);
  placeControls(window, s.dpi);

  SendMessageW(GetDlgItem(window, PasswordEdit), EM_SETPASSWORDCHAR, MaskCharacter, 0);
  setCue(window);
  for (int id : ButtonIds) installButtonHover(GetDlgItem(window, id));
  // The edit fields were created without a font and get the body font here.
  for (int id : EditIds)
    SendMessageW(GetDlgItem(window, id), WM_SETFONT, reinterpret_cast<WPARAM>(s.body), FALSE);
}

// The password field's text, read through wiped buffers only.
SecretString passwordFieldText(HWND window) {
  HWND field = GetDlgItem(window, PasswordEdit);
  const int length = field ? GetWindowTextLengthW(field) : 0;
  // A missing field and an empty one both give an empty result, which takeSettingsFields reads as
  // no change.
  if (length <= 0) return {};
  SecretWideString buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(field, buffer.data(), length + 1);
  // The length reported beforehand may be larger than the text copied, so the buffer is cut to the
  // real count, which also drops the terminating null.
  buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return passwordOfControlText(buffer);
}

// The edit control frees its text unwiped when it goes; a text of the same length is written
// over the password first, which the control keeps in the same buffer.
void overwritePasswordField(HWND window) {
  HWND field = GetDlgItem(window, PasswordEdit);
  const int length = field ? GetWindowTextLengthW(field) : 0;
  if (length <= 0) return;
  // The stars match the old length so that no tail of the password is left behind; the undo buffer
  // is emptied next.
  SetWindowTextW(field, std::wstring(static_cast<std::size_t>(length), L'*').c_str());
  SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
}

void closeSettings(HWND window) {
  // The fields have to be read before overwritePasswordField, or its stars would be stored as the
  // password, and before DestroyWindow, after which there are no controls to read. WM_DESTROY
  // itself saves nothing.
  takeSettingsFields();
  saveSiteSettings(controlText(shell().main, NameEdit));
  refreshNameHint();
  overwritePasswordField(window);
  DestroyWindow(window);
}

void flipPassword(HWND window) {
  Shell& s = shell();
  s.showPassword = !s.showPassword;
  HWND field = GetDlgItem(window, PasswordEdit);
  // The stored password is filled in only when the field is empty, so a text being typed isn't
  // replaced. Hiding again changes only the mask and leaves the text in the field. The converted
  // string lives until the call that uses it has returned.
  if (s.showPassword && GetWindowTextLengthW(field) == 0 && !siteSettings().pass.empty())
    SetWindowTextW(field, platform::secretUtf8ToWide(siteSettings().pass).c_str());
  SendMessageW(field, EM_SETPASSWORDCHAR, s.showPassword ? 0 : MaskCharacter, 0);
  InvalidateRect(field, nullptr, TRUE);
  // The eye's stroke depends on showPassword, so the button is drawn again too.
  InvalidateRect(GetDlgItem(window, EyeButton), nullptr, FALSE);
}

LRESULT CALLBACK settingsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs before everything else; a message it claims never reaches the cases below.
  if (keepChildFocus(window, message, wParam)) return 0;
  switch (message) {
    case WM_CLOSE:
      closeSettings(window);
      return 0;
    case WM_COMMAND:
      // BN_CLICKED is 0, so the notification code alone proves little; the id has to match too.
      // Notifications from the edit fields fall through unused.
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == SettingsCloseButton)
        closeSettings(window);
      else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == EyeButton)
        flipPassword(window);
      return 0;
    case WM_DESTROY:
      // From here on openSettingsWindow makes a new window and takeSettingsFields returns at once.
      shell().settings = nullptr;
      return 0;
    case WM_NCDESTROY:
      // The controls are gone with the window: nothing holds its fonts any more.
      deleteFonts(look());
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_DPICHANGED:
      // The high word holds the new DPI, and lParam points to the outer rectangle Windows suggests
      // for it.
      applyDpi(window, usableDpi(HIWORD(wParam)), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_PAINT:
      paintGradientWindow(window);
      return 0;
    case WM_ERASEBKGND:
      // paintGradientWindow covers the whole client area, so nothing is erased first.
      return 1;
    case WM_DRAWITEM:
      drawOwnerButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLOREDIT:
      return settingsColourAnswer(reinterpret_cast<HDC>(wParam), true);
    case WM_CTLCOLORSTATIC:
      return settingsColourAnswer(reinterpret_cast<HDC>(wParam), false);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool registerSettingsClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = settingsWindowProc;
  windowClass.hInstance = shell().instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = SettingsClassName;
  // The flag is set only on success, so a failed registration is tried again at the next opening.
  // No background brush is given because the window paints its own.
  registered = RegisterClassExW(&windowClass) != 0;
  return registered;
}

}  // namespace

void openSettingsWindow() {
  Shell& s = shell();
  if (s.settings) {
    SetForegroundWindow(s.settings);
    return;
  }
  if (!registerSettingsClass()) return;
  // Each opening starts masked, whatever the eye was set to last time.
  s.showPassword = false;
  RECT main{};
  GetWindowRect(s.main, &main);
  const RECT outer = outerAt(main.left + px(SettingsOffsetX), main.top + px(SettingsOffsetY), s.dpi);
  // The main window is the owner, so this one stays above it and is destroyed with it. The handle
  // is stored only when the call returns, so messages sent during creation still find settings
  // null.
  s.settings = CreateWindowExW(WindowExStyle, SettingsClassName, L"Settings", WindowStyle,
                               outer.left, outer.top, outer.right - outer.left,
                               outer.bottom - outer.top, s.main, nullptr, s.instance, nullptr);
  if (!s.settings) return;
  SettingsLook& l = look();
  deleteFonts(l);
  l.dpi = s.dpi;
  l.body = createBodyFont(l.dpi);
  l.small = createSmallFont(l.dpi);
  createControls(s.settings);
  // The window opens where the main window is, but that place may lie on a monitor of
  // another DPI: the window's own DPI decides.
  const int own = usableDpi(static_cast<int>(GetDpiForWindow(s.settings)));
  // Only the size changes here, while the top-left corner stays. The window is still hidden, so
  // the second layout isn't seen.
  if (own != l.dpi) applyDpi(s.settings, own, outerAt(outer.left, outer.top, own));
  applyTitleBarColours(s.settings);
  ShowWindow(s.settings, SW_SHOW);
  SetFocus(GetDlgItem(s.settings, SiteEdit));
}

void takeSettingsFields() {
  HWND window = shell().settings;
  if (!window) return;
  SiteSettings& settings = siteSettings();
  settings.site = controlText(window, SiteEdit);
  settings.user = controlText(window, UserEdit);
  SecretString pass = passwordFieldText(window);
  // Emptying the field doesn't remove a stored password: the field also opens empty when one is
  // stored, so an empty text has to mean that it stays.
  if (pass.empty()) return;
  // The old password goes with pass, wiped.
  settings.pass.swap(pass);
}

int settingsWindowDpi() {
  // Describes the settings window only while it is open; after that it is the last value used, and
  // before the first opening BaseDpi.
  return look().dpi;
}

}  // namespace quillmere
