#include "app/settings_window.h"

#include <commctrl.h>

#include <string>

#include "app/jobs.h"
#include "app/painting.h"
#include "app/wide_text.h"
#include "site/site_settings.h"

namespace quillmere {

namespace {

constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD WindowExStyle = WS_EX_DLGMODALFRAME;
constexpr DWORD EditStyle = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr wchar_t MaskCharacter = 0x2022;

constexpr int LabelIds[] = {SiteLabel, UserLabel, PasswordLabel, PasswordNote};
constexpr int EditIds[] = {SiteEdit, UserEdit, PasswordEdit};
constexpr int ButtonIds[] = {EyeButton, SettingsCloseButton};

void place(HWND window, int id, int x, int y, int width, int height) {
  MoveWindow(GetDlgItem(window, id), px(x), px(y), width, height, FALSE);
}

void setCue(HWND window) {
  const wchar_t* cue =
      siteSettings().pass.empty() ? L"From Application Passwords" : L"Saved on this PC";
  SendMessageW(GetDlgItem(window, PasswordEdit), EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(cue));
}

void createControls(HWND window) {
  const Shell& s = shell();
  const SiteSettings& settings = siteSettings();
  const DWORD label = SS_NOPREFIX | SS_ENDELLIPSIS;
  createChild(window, 0, L"STATIC", "Site", label, SiteLabel, s.smallFont);
  createChild(window, WS_EX_CLIENTEDGE, L"EDIT", settings.site, EditStyle, SiteEdit, nullptr);
  createChild(window, 0, L"STATIC", "WordPress user", label, UserLabel, s.smallFont);
  createChild(window, WS_EX_CLIENTEDGE, L"EDIT", settings.user, EditStyle, UserEdit, nullptr);
  createChild(window, 0, L"STATIC", "Application password", label, PasswordLabel, s.smallFont);
  createChild(window, WS_EX_CLIENTEDGE, L"EDIT", "", EditStyle | ES_PASSWORD, PasswordEdit,
              nullptr);
  createChild(window, 0, L"BUTTON", "", BS_OWNERDRAW | WS_TABSTOP, EyeButton, s.bodyFont);
  createChild(window, 0, L"STATIC",
              "Not the site login. On your profile, Application Passwords, paste the one "
              "WordPress shows.",
              SS_NOPREFIX, PasswordNote, s.smallFont);
  createChild(window, 0, L"BUTTON", "Close", BS_OWNERDRAW | WS_TABSTOP, SettingsCloseButton,
              s.bodyFont);

  place(window, SiteLabel, 20, 16, px(400), px(18));
  place(window, SiteEdit, 20, 36, px(404), px(28));
  place(window, UserLabel, 20, 74, px(400), px(18));
  place(window, UserEdit, 20, 94, px(404), px(28));
  place(window, PasswordLabel, 20, 132, px(400), px(18));
  place(window, PasswordEdit, 20, 152, px(404) - px(8) - px(32), px(32));
  MoveWindow(GetDlgItem(window, EyeButton), px(20) + px(404) - px(32), px(152), px(32), px(32),
             FALSE);
  place(window, PasswordNote, 20, 196, px(460), px(44));
  place(window, SettingsCloseButton, 20, 248, px(120), px(34));

  SendMessageW(GetDlgItem(window, PasswordEdit), EM_SETPASSWORDCHAR, MaskCharacter, 0);
  setCue(window);
  for (int id : ButtonIds) installButtonHover(GetDlgItem(window, id));
  for (int id : EditIds)
    SendMessageW(GetDlgItem(window, id), WM_SETFONT, reinterpret_cast<WPARAM>(s.bodyFont), FALSE);
}

// The password field's text, read through wiped buffers only.
SecretString passwordFieldText(HWND window) {
  HWND field = GetDlgItem(window, PasswordEdit);
  const int length = field ? GetWindowTextLengthW(field) : 0;
  if (length <= 0) return {};
  SecretWideString buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(field, buffer.data(), length + 1);
  buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return passwordOfControlText(buffer);
}

// The edit control frees its text unwiped when it goes; a text of the same length is written
// over the password first, which the control keeps in the same buffer.
void overwritePasswordField(HWND window) {
  HWND field = GetDlgItem(window, PasswordEdit);
  const int length = field ? GetWindowTextLengthW(field) : 0;
  if (length <= 0) return;
  SetWindowTextW(field, std::wstring(static_cast<std::size_t>(length), L'*').c_str());
  SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
}

void closeSettings(HWND window) {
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
  if (s.showPassword && GetWindowTextLengthW(field) == 0 && !siteSettings().pass.empty())
    SetWindowTextW(field, secretUtf8ToWide(siteSettings().pass).c_str());
  SendMessageW(field, EM_SETPASSWORDCHAR, s.showPassword ? 0 : MaskCharacter, 0);
  InvalidateRect(field, nullptr, TRUE);
  InvalidateRect(GetDlgItem(window, EyeButton), nullptr, FALSE);
}

LRESULT CALLBACK settingsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      closeSettings(window);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == SettingsCloseButton)
        closeSettings(window);
      else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == EyeButton)
        flipPassword(window);
      return 0;
    case WM_DESTROY:
      shell().settings = nullptr;
      return 0;
    case WM_PAINT:
      paintGradientWindow(window);
      return 0;
    case WM_ERASEBKGND:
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
  s.showPassword = false;
  RECT outer{0, 0, px(500), px(360)};
  AdjustWindowRectExForDpi(&outer, WindowStyle, FALSE, WindowExStyle, static_cast<UINT>(s.dpi));
  RECT main{};
  GetWindowRect(s.main, &main);
  s.settings = CreateWindowExW(WindowExStyle, SettingsClassName, L"Settings", WindowStyle,
                               main.left + px(40), main.top + px(60), outer.right - outer.left,
                               outer.bottom - outer.top, s.main, nullptr, s.instance, nullptr);
  if (!s.settings) return;
  createControls(s.settings);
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
  if (pass.empty()) return;
  // The old password goes with pass, wiped.
  settings.pass.swap(pass);
}

void refontSettingsWindow() {
  HWND window = shell().settings;
  if (!window) return;
  for (int id : LabelIds)
    SendMessageW(GetDlgItem(window, id), WM_SETFONT,
                 reinterpret_cast<WPARAM>(shell().smallFont), TRUE);
  for (int id : EditIds)
    SendMessageW(GetDlgItem(window, id), WM_SETFONT, reinterpret_cast<WPARAM>(shell().bodyFont),
                 TRUE);
  for (int id : ButtonIds) InvalidateRect(GetDlgItem(window, id), nullptr, FALSE);
}

}  // namespace quillmere
