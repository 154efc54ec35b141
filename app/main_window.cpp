#include "app/main_window.h"

#include <commctrl.h>

#include "app/build_number.h"
#include "app/dpi_scale.h"
#include "app/jobs.h"
#include "app/keyboard.h"
#include "app/main_layout.h"
#include "app/painting.h"
#include "app/settings_window.h"
#include "app/shell_texts.h"
#include "app/update_offer.h"
#include "quillmere/build_config.h"
#include "site/site_settings.h"
#include "vault/wallet_access.h"

namespace quillmere {

namespace {

constexpr DWORD MainStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD ButtonStyle = BS_OWNERDRAW | WS_TABSTOP | WS_CLIPSIBLINGS;
constexpr DWORD LabelStyle = SS_NOPREFIX | SS_ENDELLIPSIS;

constexpr int OwnerDrawnButtons[] = {ConnectButton, UnbindButton,  SettingsButton, InstallButton,
                                     PublishButton, RemoveButton, CloseButton};

void createControls(HWND window) {
  const Shell& s = shell();
  createChild(window, 0, L"BUTTON", "Connect", ButtonStyle, ConnectButton, s.bodyFont);
  createChild(window, 0, L"BUTTON", "Unbind", ButtonStyle, UnbindButton, s.bodyFont);
  // The gear draws no text; its window text is its name for screen readers.
  createChild(window, 0, L"BUTTON", "Settings", ButtonStyle, SettingsButton, s.bodyFont);
  createChild(window, 0, L"STATIC", "House paymail", LabelStyle, HouseLabel, s.smallFont);
  createChild(window, 0, L"STATIC", "", LabelStyle, HouseValue, s.bodyFont);
  createChild(window, 0, L"STATIC", "Payment address", LabelStyle, AddressLabel, s.smallFont);
  createChild(window, 0, L"STATIC", "", LabelStyle, AddressValue, s.bodyFont);
  createChild(window, 0, L"STATIC", "Name", LabelStyle, NameLabel, s.smallFont);
  createChild(window, WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, NameEdit,
              s.bodyFont);
  createChild(window, 0, L"STATIC", text::NameHintEmpty, LabelStyle, NameHint, s.bodyFont);
  createChild(window, 0, L"STATIC", "Pays this house paymail. Other names stay.", LabelStyle,
              NameNote, s.smallFont);
  createChild(window, 0, L"STATIC", "", LabelStyle, KeptLine, s.smallFont);
  createChild(window, 0, L"BUTTON", "Install plugin", ButtonStyle, InstallButton, s.bodyFont);
  createChild(window, 0, L"BUTTON", "Publish", ButtonStyle, PublishButton, s.bodyFont);
  createChild(window, 0, L"BUTTON", "Remove", ButtonStyle, RemoveButton, s.bodyFont);
  createChild(window, 0, L"BUTTON", "Close", ButtonStyle, CloseButton, s.bodyFont);
  createChild(window, 0, L"STATIC", "", SS_NOPREFIX, StatusLine, s.smallFont);
  shell().version = createChild(window, 0, L"STATIC",
                                versionText(shell().updateAvailable, ProductPageUrl), LabelStyle,
                                VersionLabel, s.smallFont);

  SendMessageW(GetDlgItem(window, NameEdit), EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(L"name"));
  installLabelPainting(GetDlgItem(window, StatusLine));
  installLabelPainting(shell().version);
  SetWindowLongW(shell().version, GWL_STYLE, GetWindowLongW(shell().version, GWL_STYLE) | SS_NOTIFY);
  for (int id : OwnerDrawnButtons) installButtonHover(GetDlgItem(window, id));
}

void place(HWND window, int id, const Box& box) {
  MoveWindow(GetDlgItem(window, id), box.x, box.y, box.width, box.height, TRUE);
}

void layoutControls(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const MainLayout l = layoutMainWindow(client.right - client.left, shell().dpi);
  place(window, ConnectButton, l.connect);
  place(window, UnbindButton, l.unbind);
  place(window, SettingsButton, l.settings);
  place(window, HouseLabel, l.houseLabel);
  place(window, HouseValue, l.houseValue);
  place(window, AddressLabel, l.addressLabel);
  place(window, AddressValue, l.addressValue);
  place(window, NameLabel, l.nameLabel);
  place(window, NameEdit, l.nameEdit);
  place(window, NameHint, l.nameHint);
  place(window, NameNote, l.nameNote);
  place(window, KeptLine, l.keptLine);
  place(window, InstallButton, l.install);
  place(window, PublishButton, l.publish);
  place(window, RemoveButton, l.remove);
  place(window, StatusLine, l.status);
  place(window, CloseButton, l.close);
  place(window, VersionLabel, l.version);
  // The buttons' corners, StatusLine and VersionLabel show the window's gradient, which a
  // new height or width changes under them even where they stay put; a clip-children window's
  // own invalidation does not reach them. A control that moved keeps the bits it had, and a
  // new font leaves the old text in place: every child paints afresh.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The program's icon at the sizes a DPI asks for, set on the window itself (the class keeps
// the 96 DPI ones for whatever shows them before the window exists).
void applyIcons(HWND window, int dpi) {
  // The icons set here, big and small; the class's are shared and never destroyed.
  static HICON mine[2] = {};
  const struct {
    WPARAM which;
    int size;
  } kinds[] = {{ICON_BIG, scalePx(32, dpi)}, {ICON_SMALL, scalePx(16, dpi)}};
  for (int k = 0; k < 2; ++k) {
    auto icon = static_cast<HICON>(LoadImageW(shell().instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                              kinds[k].size, kinds[k].size, 0));
    if (!icon) continue;  // the class's icon stays
    SendMessageW(window, WM_SETICON, kinds[k].which, reinterpret_cast<LPARAM>(icon));
    if (mine[k]) DestroyIcon(mine[k]);
    mine[k] = icon;
  }
}

LRESULT onCreate(HWND window) {
  shell().main = window;
  createFonts();
  createBrushes();
  createControls(window);
  restoreNameField();
  refreshWalletPanel();
  refreshNameHint();
  applyTitleBarColours(window);
  return 0;
}

void onDestroy() {
  Shell& s = shell();
  saveSiteSettings(controlText(s.main, NameEdit));
  if (s.settings) DestroyWindow(s.settings);  // what it holds is not taken over
  PostQuitMessage(0);
}

void applyDpiFonts(HWND window) {
  const HFONT oldBody = shell().bodyFont, oldSmall = shell().smallFont, oldTitle = shell().titleFont;
  // The new fonts are made before the old ones go, so no control is left holding a deleted one.
  shell().bodyFont = shell().smallFont = shell().titleFont = nullptr;
  createFonts();
  for (int id = ConnectButton; id <= CloseButton; ++id) {
    const bool small = id == StatusLine || id == VersionLabel || (id >= KeptLine && id <= NameNote);
    SendMessageW(GetDlgItem(window, id), WM_SETFONT,
                 reinterpret_cast<WPARAM>(small ? shell().smallFont : shell().bodyFont), FALSE);
  }
  // The settings window has fonts of its own, so the old ones are held by nothing now.
  if (oldBody) DeleteObject(oldBody);
  if (oldSmall) DeleteObject(oldSmall);
  if (oldTitle) DeleteObject(oldTitle);
}

// Takes a DPI: new fonts for every control, the icons, the window moved to the given outer
// rectangle, and the layout again.
void applyDpi(HWND window, int dpi, const RECT& outer) {
  shell().dpi = dpi;
  applyDpiFonts(window);
  applyIcons(window, dpi);
  SetWindowPos(window, nullptr, outer.left, outer.top, outer.right - outer.left,
               outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  layoutControls(window);
}

void onCommand(WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == NameEdit) {
    if (code == EN_CHANGE) refreshNameHint();
    return;
  }
  if (id == VersionLabel) {
    if (code == STN_CLICKED) onVersionClicked();
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case ConnectButton: startConnect(); break;
    case UnbindButton:
      unbindWallet();
      refreshWalletPanel();
      setControlText(shell().main, StatusLine, text::Unbound);
      break;
    case SettingsButton: openSettingsWindow(); break;
    case InstallButton: startJob(InstallButton, installJob); break;
    case PublishButton: startJob(PublishButton, publishJob); break;
    case RemoveButton: startJob(RemoveButton, removeJob); break;
    case CloseButton: DestroyWindow(shell().main); break;
    default: break;
  }
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (keepChildFocus(window, message, wParam)) return 0;
  switch (message) {
    case WM_CREATE:
      return onCreate(window);
    case WM_DESTROY:
      onDestroy();
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) layoutControls(window);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = {px(MinTrackWidth), px(MinTrackHeight)};
      return 0;
    }
    case WM_PAINT:
      paintMainWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DRAWITEM:
      drawOwnerButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLOREDIT:
      return mainColourAnswer(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), true);
    case WM_CTLCOLORSTATIC:
      return mainColourAnswer(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), false);
    case WM_DPICHANGED:
      applyDpi(window, usableDpi(HIWORD(wParam)), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_COMMAND:
      onCommand(wParam);
      return 0;
    case ConnectDoneMessage:
      onConnectDone(wParam, lParam);
      return 0;
    case JobDoneMessage:
      onJobDone(lParam);
      return 0;
    case UpdateCheckedMessage:
      onUpdateChecked(wParam);
      return 0;
    case PackageSavedMessage:
      onPackageSaved();
      return 0;
    case WalletLoadedMessage:
      onWalletLoaded();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

bool registerMainWindowClass() {
  HINSTANCE instance = shell().instance;
  auto large = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
  auto small = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
  if (!large) large = LoadIconW(nullptr, IDI_APPLICATION);
  if (!small) small = large;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = mainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = large;
  windowClass.hIconSm = small;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = MainClassName;
  return RegisterClassExW(&windowClass) != 0;
}

namespace {

SIZE startOuterSize(int dpi) {
  RECT outer{0, 0, scalePx(StartClientWidth, dpi), scalePx(StartClientHeight, dpi)};
  AdjustWindowRectExForDpi(&outer, MainStyle, FALSE, 0, static_cast<UINT>(dpi));
  return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace

HWND createMainWindow(int showCommand) {
  const SIZE size = startOuterSize(shell().dpi);
  HWND window = CreateWindowExW(0, MainClassName, L"Quillmere", MainStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                                shell().instance, nullptr);
  if (!window) return nullptr;
  // The first DPI came from the monitor under the pointer, but the system may have put the
  // window on another: from here on the window's own DPI decides.
  const int own = usableDpi(static_cast<int>(GetDpiForWindow(window)));
  if (own == shell().dpi) {
    applyIcons(window, own);
  } else {
    RECT at{};
    GetWindowRect(window, &at);
    const SIZE wanted = startOuterSize(own);
    applyDpi(window, own, RECT{at.left, at.top, at.left + wanted.cx, at.top + wanted.cy});
  }
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return window;
}

}  // namespace quillmere
