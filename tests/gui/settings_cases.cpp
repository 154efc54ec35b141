// The settings window and what reaches the settings file, and saving on close.
#include "driver.h"
#include "program_files.h"

namespace gui {
namespace {

constexpr int SiteField = 2001, UserField = 2002, PasswordField = 2003, CloseBox = 2004, Eye = 2009;
constexpr wchar_t SettingsClass[] = L"OrbisdaleQuillmereSettings";

HWND openSettings(Session& session) {
  bringForward(session.main);
  clickControl(session.main, 1003);
  HWND settings = nullptr;
  waitFor([&] { return (settings = findWindowOf(session.app.dwProcessId, SettingsClass)) != nullptr; }, 5000);
  check(settings != nullptr, "the gear opens a window of class OrbisdaleQuillmereSettings");
  if (settings) Sleep(150);
  return settings;
}

void closeSettings(HWND settings) {
  clickControl(settings, CloseBox);
  waitFor([&] { return IsWindow(settings) == FALSE; }, 5000);
  check(IsWindow(settings) == FALSE, "Close closes the settings window");
}

wchar_t maskOf(HWND settings) {
  return static_cast<wchar_t>(SendMessageW(control(settings, PasswordField), EM_GETPASSWORDCHAR, 0, 0));
}

void settingsCase(Session& session) {
  if (!startApp(session)) return;
  HWND settings = openSettings(session);
  if (!settings) return;
  checkEqual(textOf(settings), "Settings", "settings window title");
  check(GetWindow(settings, GW_OWNER) == session.main, "the settings window is owned by the main window");
  checkEqual(cueBannerOf(control(settings, PasswordField)), "From Application Passwords",
             "password cue with no stored password");
  check(GetFocus() == control(settings, SiteField) || GetForegroundWindow() == settings,
        "the settings window comes up in front");
  screenshot(session, "settings-open");

  checkEqual(static_cast<long>(maskOf(settings)), 0x2022, "mask of a newly opened password field");
  // No stored password, empty field: the eye only turns the mask off, and back on.
  clickControl(settings, Eye);
  checkEqual(static_cast<long>(maskOf(settings)), 0, "mask after the eye with nothing stored");
  checkEqual(textOf(settings, PasswordField), "", "the eye with nothing stored puts nothing in the field");
  clickControl(settings, Eye);
  checkEqual(static_cast<long>(maskOf(settings)), 0x2022, "mask after the eye again");

  // Spaces around the site and user go; inside the user they stay; the password's groups close up.
  clickControl(settings, SiteField);
  typeText("  https://shop.test  ");
  clickControl(settings, UserField);
  typeText(" shop keeper ");
  clickControl(settings, PasswordField);
  typeText("abcd EFGH ijkl MNOP qrst UVWX");

  // The gear again: the same window comes forward with its edits.
  bringForward(session.main);
  clickControl(session.main, 1003);
  Sleep(300);
  check(findWindowOf(session.app.dwProcessId, SettingsClass) == settings, "the gear again keeps one settings window");
  check(GetForegroundWindow() == settings, "the gear again brings the settings window forward");
  checkEqual(textOf(settings, SiteField), "  https://shop.test  ", "site field keeps its edit");

  closeSettings(settings);
  const std::string file = readFile(settingsFile(session));
  checkEqual(jsonStringMember(file, "site"), "https://shop.test", "stored site");
  checkEqual(jsonStringMember(file, "user"), "shop keeper", "stored user");
  checkEqual(storedPassword(session), "abcdEFGHijklMNOPqrstUVWX", "stored password");
  check(file.find("abcd") == std::string::npos, "the password is not in the settings file in clear");

  // Reopened: an empty field with the stored-password cue; closing it keeps the password.
  settings = openSettings(session);
  if (!settings) return;
  checkEqual(textOf(settings, PasswordField), "", "password field on reopening");
  checkEqual(cueBannerOf(control(settings, PasswordField)), "Saved on this PC", "password cue with a stored password");
  closeSettings(settings);
  checkEqual(storedPassword(session), "abcdEFGHijklMNOPqrstUVWX", "password after closing with an empty field");

  // The eye with a stored password and an empty field shows it; again masks it, kept in the field.
  settings = openSettings(session);
  if (!settings) return;
  clickControl(settings, Eye);
  checkEqual(textOf(settings, PasswordField), "abcdEFGHijklMNOPqrstUVWX", "the eye shows the stored password");
  checkEqual(static_cast<long>(maskOf(settings)), 0, "mask while shown");
  screenshot(session, "settings-eye");
  clickControl(settings, Eye);
  checkEqual(static_cast<long>(maskOf(settings)), 0x2022, "mask after hiding");
  checkEqual(textOf(settings, PasswordField), "abcdEFGHijklMNOPqrstUVWX", "hiding leaves the password in the field");
  // The close box of the title bar does what Close does.
  PostMessageW(settings, WM_SYSCOMMAND, SC_CLOSE, 0);
  waitFor([&] { return IsWindow(settings) == FALSE; }, 5000);
  check(IsWindow(settings) == FALSE, "the close box closes the settings window");
  checkEqual(storedPassword(session), "abcdEFGHijklMNOPqrstUVWX", "password after the eye and the close box");

  // With a site whose host has a dot, the hint previews the name, in lower case, at each key.
  clickControl(session.main, 1004);
  typeText("Sh");
  checkEqual(textOf(session.main, 1012), "sh@shop.test", "NameHint while typing");
  typeText("op");
  checkEqual(textOf(session.main, 1012), "shop@shop.test", "NameHint after typing");
}

void closeSavesCase(Session& session) {
  if (!startApp(session)) return;
  clickControl(session.main, 1004);
  typeText("Shop ");
  checkEqual(textOf(session.main, 1012), "name@your-site", "name hint with no site");
  bringForward(session.main);
  clickControl(session.main, 1018);
  checkEqual(waitAppEnd(session), 0, "exit code after CloseButton");
  checkEqual(jsonStringMember(readFile(settingsFile(session)), "alias"), "Shop", "name saved by CloseButton");

  if (!startApp(session)) return;
  checkEqual(textOf(session.main, 1004), "Shop", "name field restored at start-up");
  selectAllAndType(session.main, 1004, "news");
  // What the window's close box sends.
  PostMessageW(session.main, WM_SYSCOMMAND, SC_CLOSE, 0);
  checkEqual(waitAppEnd(session), 0, "exit code after the close box");
  checkEqual(jsonStringMember(readFile(settingsFile(session)), "alias"), "news", "name saved by the close box");
}

}  // namespace

// Types the site and login into the settings window and closes it, as a person sets up.
// With a shot name, the filled-in settings window is kept as that screenshot before it closes.
void enterSettings(Session& session, const std::string& site, const std::string& user,
                   const std::string& password, const std::string& shot) {
  HWND settings = openSettings(session);
  if (!settings) return;
  clickControl(settings, SiteField);
  typeText(site);
  clickControl(settings, UserField);
  typeText(user);
  clickControl(settings, PasswordField);
  typeText(password);
  if (!shot.empty()) screenshotOf(session, settings, shot);
  closeSettings(settings);
}

void enterSettings(Session& session, const std::string& site, const std::string& user,
                   const std::string& password) {
  enterSettings(session, site, user, password, "");
}

void registerSettingsCases(std::vector<Case>& cases) {
  cases.push_back({"settings-window", settingsCase, 96});
  cases.push_back({"close-saves", closeSavesCase, 96});
}

}  // namespace gui
