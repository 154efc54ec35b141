// The program with the keyboard alone, as a person who cannot or does not use a mouse has it:
// Tab and Shift+Tab in visual order, a visible focus mark, Enter and Space on buttons, Escape
// on the settings window, names for the buttons that show only a picture, and the whole flow.
#include <algorithm>
#include <cmath>

#include "driver.h"
#include "program_files.h"

namespace gui {

HWND focusedIn(const Session& session);
int focusedId(const Session& session);
int flowKivoAccepted(const Session& session);
bool flowHandOver(const Session& session, const std::string& step, const std::string& text, int timeout_ms);
std::vector<std::string> flowLines(const std::string& text);

namespace {

constexpr wchar_t SettingsClass[] = L"OrbisdaleQuillmereSettings";
const COLORREF Ink = RGB(0x20, 0x10, 0x36);

// The main window's controls that take the focus, in the order a person reads them: the
// header from left to right, the name field, the button row, Close.
const int MainOrder[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1018};
const int SettingsOrder[] = {2001, 2002, 2003, 2009, 2004};

HWND settingsWindow(const Session& session, int timeout_ms) {
  HWND found = nullptr;
  waitFor([&] { return (found = findWindowOf(session.app.dwProcessId, SettingsClass)) != nullptr; }, timeout_ms);
  return found;
}

void checkTabOrder(const Session& session, const int* order, int count, const std::string& where) {
  // From the first control forwards all the way round, then backwards all the way round.
  for (int i = 1; i <= count; ++i) {
    pressKey(VK_TAB);
    checkEqual(focusedId(session), order[i % count], where + ": focus after Tab " + std::to_string(i));
  }
  for (int i = 1; i <= count; ++i) {
    pressShifted(VK_TAB);
    checkEqual(focusedId(session), order[(count - i) % count], where + ": focus after Shift+Tab " + std::to_string(i));
  }
}

// The focus mark: a ring in the label's ink a few pixels inside the face, on its top edge
// above the label.
COLORREF ringPixel(const Session& session, int id) {
  const RECT r = childRect(session.main, id);
  const Capture shot = captureClient(session.main);
  return pixelAt(shot, (r.left + r.right) / 2, r.top + scalePx(4, session.dpi));
}

// Whether a picture-only button draws its window text: the button painted again with another
// text must look the same. The name it had is put back.
int pixelsChangedByText(HWND window, int id) {
  HWND button = control(window, id);
  const std::string name = textOf(button);
  const RECT r = childRect(window, id);
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Sleep(150);
  const Capture before = captureClient(window);
  SendMessageW(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"MMMMMMMMMMMM"));
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Sleep(150);
  const Capture after = captureClient(window);
  SendMessageW(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide(name).c_str()));
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  int changed = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (colourDistance(pixelAt(before, x, y), pixelAt(after, x, y)) > 8) ++changed;
  return changed;
}

void keyboardCase(Session& session) {
  if (!startApp(session)) return;
  bringForward(session.main);
  const RECT outer = outerRect(session.main);
  moveMouseTo(outer.left + 4, outer.bottom + 40);

  // The window opens with the first control focused, as a dialog does.
  checkEqual(focusedId(session), 1001, "focus when the window opens");
  checkTabOrder(session, MainOrder, 8, "main window");

  // The focused button shows its mark; the one that just lost the focus shows none.
  pressKey(VK_TAB);  // Unbind
  checkEqual(focusedId(session), 1002, "focus on Unbind");
  Sleep(150);
  check(colourDistance(ringPixel(session, 1002), Ink) <= 40,
        "the focused Unbind button shows its focus mark (" + hexColour(ringPixel(session, 1002)) + ")");
  check(colourDistance(ringPixel(session, 1001), Ink) > 60,
        "Connect, no longer focused, shows no focus mark (" + hexColour(ringPixel(session, 1001)) + ")");
  screenshot(session, "keyboard-focus-unbind");

  // The picture buttons have names for screen readers, and still draw only their pictures.
  checkEqual(textOf(session.main, 1003), "Settings", "accessible name of the gear");
  checkEqual(pixelsChangedByText(session.main, 1003), 0, "pixels of the gear that change with its window text");

  // Enter on the focused gear opens the settings window with the site field focused.
  pressKey(VK_TAB);
  checkEqual(focusedId(session), 1003, "focus on the gear");
  pressKey(VK_RETURN);
  HWND settings = settingsWindow(session, 5000);
  if (!check(settings != nullptr, "Enter on the gear opens the settings window")) return;
  Sleep(200);
  checkEqual(focusedId(session), 2001, "focus when the settings window opens");
  checkEqual(textOf(settings, 2009), "Show password", "accessible name of the eye");
  checkEqual(pixelsChangedByText(settings, 2009), 0, "pixels of the eye that change with its window text");
  checkTabOrder(session, SettingsOrder, 5, "settings window");

  // Typed with Tab between the fields; Space on the eye shows the password; Escape closes
  // the window and keeps what was typed, as the close box does.
  typeText("https://shop.test");
  pressKey(VK_TAB);
  typeText("keeper");
  pressKey(VK_TAB);
  typeText("abcd efgh");
  pressKey(VK_TAB);
  checkEqual(focusedId(session), 2009, "focus on the eye");
  pressKey(VK_SPACE);
  checkEqual(static_cast<long>(SendMessageW(control(settings, 2003), EM_GETPASSWORDCHAR, 0, 0)), 0,
             "Space on the eye shows the password");
  pressKey(VK_ESCAPE);
  waitFor([&] { return IsWindow(settings) == FALSE; }, 5000);
  if (!check(IsWindow(settings) == FALSE, "Escape closes the settings window")) return;
  const std::string file = readFile(settingsFile(session));
  checkEqual(jsonStringMember(file, "site"), "https://shop.test", "site saved by Escape");
  checkEqual(jsonStringMember(file, "user"), "keeper", "user saved by Escape");
  checkEqual(storedPassword(session), "abcdefgh", "password saved by Escape");

  // Back in the main window the keyboard goes on from the gear.
  Sleep(200);
  checkEqual(focusedId(session), 1003, "focus back in the main window");
  // Space presses a focused button too: the gear again.
  pressKey(VK_SPACE);
  settings = settingsWindow(session, 5000);
  if (!check(settings != nullptr, "Space on the gear opens the settings window")) return;
  // Enter on the settings window's Close closes it.
  Sleep(200);
  pressShifted(VK_TAB);
  checkEqual(focusedId(session), 2004, "Shift+Tab from the site field reaches Close");
  pressKey(VK_RETURN);
  waitFor([&] { return IsWindow(settings) == FALSE; }, 5000);
  check(IsWindow(settings) == FALSE, "Enter on Close closes the settings window");

  // Enter on the main window's Close ends the program.
  Sleep(200);
  pressShifted(VK_TAB);
  pressShifted(VK_TAB);
  pressShifted(VK_TAB);
  checkEqual(focusedId(session), 1018, "Shift+Tab from the gear round to Close");
  pressKey(VK_RETURN);
  checkEqual(waitAppEnd(session), 0, "exit code after Enter on Close");
}

// Presses the focused button with a key and waits for its job: the button reads its label
// again. Returns the status line.
std::string runJobByKey(Session& session, WORD key, int id, const std::string& label, int timeout_ms) {
  checkEqual(focusedId(session), id, "focus before pressing button " + std::to_string(id));
  pressKey(key);
  waitFor([&] { return textOf(session.main, id) == label; }, timeout_ms, 200);
  checkEqual(textOf(session.main, id), label, "button " + std::to_string(id) + " after its job");
  // Disabled for the job and enabled again, the button still has the keyboard (unless another
  // program's window came in front meanwhile).
  if (GetForegroundWindow() == session.main)
    checkEqual(focusedId(session), id, "focus after the job of button " + std::to_string(id));
  const std::string status = textOf(session.main, 1008);
  note("status: " + status);
  return status;
}

// Connect, the settings, the plugin, Publish and Remove with no mouse at all. Only the zip's
// upload happens outside (the run-case script installs it, as a person would in a browser),
// and the window is brought back in front after the folder window the install job opens.
void flowKeyboardCase(Session& session) {
  HANDLE kivoWindow =
      startKivoSim(session, "window --report \"" + session.options.work + "\\kivo-window.txt\" --timeout 900s");
  check(waitFor([&] { return flowKivoAccepted(session) == 0; }, 10000), "kivo-sim's window is up");
  std::string id;
  checkEqual(runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --mnemonic \"" + OtherWords + "\" --name Other", &id), 0,
             "kivo-sim create");
  id = id.substr(0, id.find_first_of("\r\n"));
  HANDLE kivo = startKivoSim(session, "answer approve " + id + " --count 1 --timeout 120s");
  auto endKivo = [&] {
    if (kivo) CloseHandle(kivo);
    if (kivoWindow) {
      TerminateProcess(kivoWindow, 0);
      CloseHandle(kivoWindow);
    }
  };

  if (!startApp(session)) return endKivo();
  bringForward(session.main);
  const RECT outer = outerRect(session.main);
  moveMouseTo(outer.left + 4, outer.bottom + 40);  // out of the way, and never used again

  // Connect has the focus when the window opens.
  if (runJobByKey(session, VK_RETURN, 1001, "Connect", 40000) != "Connected.") {
    fail("status after connecting by keyboard: " + textOf(session.main, 1008));
    return endKivo();
  }
  if (kivo) WaitForSingleObject(kivo, 5000);
  // Kivo's window came forward for the approval; a person switches back (Alt+Tab), and the
  // keyboard is where it was.
  if (GetForegroundWindow() != session.main) {
    note("back to the program from " + textOf(GetForegroundWindow()));
    bringForward(session.main);
  }
  checkEqual(focusedId(session), 1001, "focus after connecting");

  const std::vector<std::string> login = flowLines(readFile(session.options.handshake + "\\login"));
  if (!check(login.size() >= 3, "the run-case script gave the site's login")) return endKivo();
  pressKey(VK_TAB);
  pressKey(VK_TAB);
  checkEqual(focusedId(session), 1003, "two Tabs from Connect reach the gear");
  pressKey(VK_RETURN);
  HWND settings = settingsWindow(session, 5000);
  if (!check(settings != nullptr, "Enter on the gear opens the settings window")) return endKivo();
  Sleep(200);
  typeText(login[0]);
  pressKey(VK_TAB);
  typeText(login[1]);
  pressKey(VK_TAB);
  typeText(login[2]);
  pressKey(VK_ESCAPE);
  waitFor([&] { return IsWindow(settings) == FALSE; }, 5000);
  if (!check(IsWindow(settings) == FALSE, "Escape closes the settings window")) return endKivo();
  checkEqual(jsonStringMember(readFile(settingsFile(session)), "site"), login[0], "site saved from the keyboard");
  Sleep(200);

  pressKey(VK_TAB);
  checkEqual(focusedId(session), 1004, "Tab from the gear reaches the name field");
  typeText("alice");
  checkEqual(textOf(session.main, 1012), "alice@shop.test", "NameHint");
  pressKey(VK_TAB);
  const std::string saved = runJobByKey(session, VK_RETURN, 1005, "Install plugin", 60000);
  check(saved.find("Quillmere.zip") == 0 || saved.find("The zip is saved") == 0,
        "Install plugin saves the zip (status \"" + saved + "\")");
  const std::string zip = dataRoot(session) + "\\payname\\quillmere.zip";
  if (!check(fileExists(zip), "the zip is saved at " + zip)) return endKivo();
  if (!flowHandOver(session, "install-zip", zip, 60000)) return endKivo();
  // The folder window may have taken the foreground: back to the program, where the keyboard
  // is still on Install plugin.
  Sleep(500);
  bringForward(session.main);
  checkEqual(runJobByKey(session, VK_RETURN, 1005, "Install plugin", 60000), "Plugin is on the site.",
             "Install plugin once it is there");

  pressKey(VK_TAB);
  const int before = flowKivoAccepted(session);
  checkEqual(runJobByKey(session, VK_RETURN, 1006, "Publish", 90000), "Kivo kept alice@shop.test.", "status after Publish");
  waitFor([&] { return flowKivoAccepted(session) > before; }, 3000);
  checkEqual(textOf(session.main, 1013), "Kivo kept alice@shop.test", "KeptLine after Publish");
  if (!flowHandOver(session, "published", "alice@shop.test\n" + textOf(session.main, 1011), 60000)) return endKivo();

  pressKey(VK_TAB);
  checkEqual(runJobByKey(session, VK_SPACE, 1007, "Remove", 60000), "Removed alice@shop.test.", "status after Remove");
  checkEqual(textOf(session.main, 1013), "", "KeptLine after Remove");
  flowHandOver(session, "removed", "alice@shop.test", 60000);

  pressKey(VK_TAB);
  checkEqual(focusedId(session), 1018, "Tab from Remove reaches Close");
  pressKey(VK_RETURN);
  checkEqual(waitAppEnd(session), 0, "exit code after Enter on Close");
  endKivo();
}

}  // namespace

// The control with the keyboard focus in the program's window thread.
HWND focusedIn(const Session& session) {
  if (!session.main) return nullptr;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(session.main, nullptr);
  if (!GetGUIThreadInfo(thread, &info)) return nullptr;
  return info.hwndFocus;
}

int focusedId(const Session& session) {
  Sleep(60);
  HWND focus = focusedIn(session);
  return focus ? GetDlgCtrlID(focus) : 0;
}

void registerKeyboardCases(std::vector<Case>& cases) {
  cases.push_back({"keyboard", keyboardCase, 96});
  cases.push_back({"flow-keyboard", flowKeyboardCase, 96});
}

}  // namespace gui
