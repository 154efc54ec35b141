// The shell's process-wide state and the small Win32 helpers every window file uses. Window
// thread only, except where a function says otherwise.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "app/colours.h"

namespace quillmere {

// Control identifiers of the main window.
enum MainControl : int {
  ConnectButton = 1001,
  UnbindButton = 1002,
  SettingsButton = 1003,
  NameEdit = 1004,
  InstallButton = 1005,
  PublishButton = 1006,
  RemoveButton = 1007,
  StatusLine = 1008,
  VersionLabel = 1009,
  HouseValue = 1010,
  AddressValue = 1011,
  NameHint = 1012,
  KeptLine = 1013,
  HouseLabel = 1014,
  AddressLabel = 1015,
  NameLabel = 1016,
  NameNote = 1017,
  CloseButton = 1018,
};

// Control identifiers of the settings window.
enum SettingsControl : int {
  SiteEdit = 2001,
  UserEdit = 2002,
  PasswordEdit = 2003,
  SettingsCloseButton = 2004,
  PasswordNote = 2005,
  SiteLabel = 2006,
  UserLabel = 2007,
  PasswordLabel = 2008,
  EyeButton = 2009,
};

// Messages from the workers to the main window. A text in lParam comes from postText and is
// taken with takePostedText (app/workers.h).
// wParam: the ConnectStatus; lParam: std::string* (UTF-8, the user's text) or null.
inline constexpr UINT ConnectDoneMessage = WM_APP + 1;
inline constexpr UINT JobDoneMessage = WM_APP + 2;        // lParam: std::string* (UTF-8) or null
inline constexpr UINT UpdateCheckedMessage = WM_APP + 3;  // wParam: build + 1, 0 for none
inline constexpr UINT PackageSavedMessage = WM_APP + 4;
// The bound wallet has been loaded (or found missing) off the window thread after start-up.
inline constexpr UINT WalletLoadedMessage = WM_APP + 5;

inline constexpr wchar_t MainClassName[] = L"OrbisdaleQuillmereShell";
inline constexpr wchar_t SettingsClassName[] = L"OrbisdaleQuillmereSettings";

struct Shell {
  HINSTANCE instance = nullptr;
  HWND main = nullptr;
  HWND settings = nullptr;
  HWND version = nullptr;
  int dpi = 96;  // currentDpi
  HFONT bodyFont = nullptr, smallFont = nullptr, titleFont = nullptr;
  HBRUSH panelBrush = nullptr, editBrush = nullptr;
  // The class procedures behind the replacement procedures of buttons and labels.
  WNDPROC buttonClassProc = nullptr, labelClassProc = nullptr;
  bool jobBusy = false;
  int waitButton = 0;
  bool updateAvailable = false;
  bool showPassword = false;
};

Shell& shell();

// scalePx at currentDpi.
int px(int n);

COLORREF colorRef(Rgb colour);

// The child's text, UTF-8 and trimmed (empty for no such control).
std::string controlText(HWND parent, int id);
// The child's text as it stands, UTF-8.
std::string rawControlText(HWND parent, int id);
void setControlText(HWND parent, int id, std::string_view text);

HWND createChild(HWND parent, DWORD exStyle, const wchar_t* className, std::string_view text,
                 DWORD style, int id, HFONT font);

}  // namespace quillmere
