// The whole flow a person goes through, against the real WordPress of the test network:
// connect, settings, Install plugin (the saved zip is installed on the site by the run-case
// script, as an upload would), Publish, Remove. Steps that need the site's side are handed to
// the script through files in the handshake folder: "<step>.ready" from here, "<step>.done"
// (holding "ok" or what went wrong) back. Kivo is kivo-sim with its window, which counts the
// message the program posts after a publish and a removal.
#include "driver.h"
#include "program_files.h"

#include <cstdlib>

namespace gui {

void enterSettings(Session& session, const std::string& site, const std::string& user,
                   const std::string& password, const std::string& shot);

namespace {

// The count in kivo-sim's report file: its first line is "accepted N".
int kivoAccepted(const Session& session) {
  const std::string report = readFile(session.options.work + "\\kivo-window.txt");
  if (report.rfind("accepted ", 0) != 0) return -1;
  return std::atoi(report.c_str() + 9);
}

bool handOver(const Session& session, const std::string& step, const std::string& text, int timeout_ms) {
  const std::string base = session.options.handshake + "\\" + step;
  DeleteFileW(wide(base + ".done").c_str());
  writeFile(base + ".ready", text);
  std::string answer;
  const bool done = waitFor([&] { return fileExists(base + ".done"); }, timeout_ms, 200);
  if (!done) return check(false, "the run-case script finished step " + step);
  Sleep(100);
  answer = readFile(base + ".done");
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return checkEqual(answer, "ok", "step " + step + " on the site's side");
}

// Presses a job button and waits for the job's message: the button reads its label again.
// The demonstration shows the flow; the look of the status line is the tests' to judge.
bool checkLook = true;

// A visible top-level window of another program whose title or address field names the
// folder: the file manager the install job opened on the saved zip.
HWND folderWindowShowing(const std::string& folder) {
  struct Search {
    std::string folder;
    HWND found;
  } search{folder, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (!IsWindowVisible(window)) return TRUE;
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (wcscmp(name, L"OrbisdaleQuillmereShell") == 0 || wcscmp(name, L"OrbisdaleKivoShell") == 0)
          return TRUE;
        std::string texts = textOf(window);
        EnumChildWindows(
            window,
            [](HWND child, LPARAM all) -> BOOL {
              std::string& gathered = *reinterpret_cast<std::string*>(all);
              gathered += '\n';
              gathered += textOf(child);
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&texts));
        if (texts.find(s->folder) != std::string::npos) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The screenshot is taken first: what a person sees, before the look check repaints it all.
std::string runJob(Session& session, int id, const std::string& label, int timeout_ms,
                   const std::string& shot) {
  clickControl(session.main, id);
  waitFor([&] { return textOf(session.main, id) == label; }, timeout_ms, 200);
  checkEqual(textOf(session.main, id), label, "button " + std::to_string(id) + " after its job");
  const std::string status = textOf(session.main, 1008);
  note("status: " + status);
  if (!shot.empty()) screenshot(session, shot);
  if (checkLook) checkPaintedAsFresh(session, 1008, "status line after button " + std::to_string(id));
  return status;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

// The flow up to a published name, or on to its removal.
void runFlow(Session& session, bool remove) {
  HANDLE kivoWindow =
      startKivoSim(session, "window --report \"" + session.options.work + "\\kivo-window.txt\" --timeout 900s");
  check(waitFor([&] { return kivoAccepted(session) == 0; }, 10000), "kivo-sim's window is up");
  std::string id;
  checkEqual(runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --mnemonic \"" + OtherWords + "\" --name Other", &id), 0,
             "kivo-sim create");
  id = id.substr(0, id.find_first_of("\r\n"));
  HANDLE kivo = startKivoSim(session, "answer approve " + id + " --count 1 --timeout 120s");

  if (!startApp(session)) return;
  screenshot(session, "01-started");
  clickControl(session.main, 1001);
  note("status: " + textOf(session.main, 1008));
  waitFor([&] { return textOf(session.main, 1001) == "Connect"; }, 40000, 200);
  if (!checkEqual(textOf(session.main, 1008), "Connected.", "status after connecting")) return;
  note("status: Connected.");
  note("wallet: " + textOf(session.main, 1010) + " " + textOf(session.main, 1011));
  screenshot(session, "02-connected");
  if (kivo) {
    WaitForSingleObject(kivo, 5000);
    CloseHandle(kivo);
  }

  const std::vector<std::string> login = lines(readFile(session.options.handshake + "\\login"));
  if (!check(login.size() >= 3, "the run-case script gave the site's login")) return;
  // The settings window itself, filled in, as the person sees it before closing it.
  enterSettings(session, login[0], login[1], login[2], "03-settings");

  const std::string saved = runJob(session, 1005, "Install plugin", 60000, "04-zip-saved");
  check(saved == "Quillmere.zip is selected in the folder that opened. Upload it, activate it, then press Install plugin again." ||
            saved == "The zip is saved, and the folder did not open.",
        "Install plugin on a site without the plugin saves the zip (status \"" + saved + "\")");
  {
    HWND shown = nullptr;
    waitFor([&] { return (shown = folderWindowShowing("payname")) != nullptr; }, 10000, 200);
    if (saved.rfind("Quillmere.zip is selected", 0) == 0)
      check(shown != nullptr, "a folder window shows the saved zip's folder");
  }
  const std::string zip = dataRoot(session) + "\\payname\\quillmere.zip";
  if (!check(fileExists(zip), "the zip is saved at " + zip)) return;
  if (!handOver(session, "install-zip", zip, 60000)) return;
  checkEqual(runJob(session, 1005, "Install plugin", 60000, "05-plugin-there"), "Plugin is on the site.", "Install plugin once it is there");

  clickControl(session.main, 1004);
  typeText("alice");
  checkEqual(textOf(session.main, 1012), "alice@shop.test", "NameHint");
  const int before = kivoAccepted(session);
  checkEqual(runJob(session, 1006, "Publish", 90000, "06-published"), "Kivo kept alice@shop.test.", "status after Publish");
  waitFor([&] { return kivoAccepted(session) > before; }, 3000);
  checkEqual(kivoAccepted(session), before + 1, "messages Kivo received after Publish");
  checkEqual(textOf(session.main, 1013), "Kivo kept alice@shop.test", "KeptLine after Publish");
  if (!handOver(session, "published", "alice@shop.test\n" + textOf(session.main, 1011), 60000)) return;
  if (!remove) {
    clickControl(session.main, 1018);
    checkEqual(waitAppEnd(session), 0, "exit code after Close");
    if (kivoWindow) {
      TerminateProcess(kivoWindow, 0);
      CloseHandle(kivoWindow);
    }
    return;
  }

  checkEqual(runJob(session, 1007, "Remove", 60000, "07-removed"), "Removed alice@shop.test.", "status after Remove");
  waitFor([&] { return kivoAccepted(session) > before + 1; }, 3000);
  checkEqual(kivoAccepted(session), before + 2, "messages Kivo received after Remove");
  checkEqual(textOf(session.main, 1013), "", "KeptLine after Remove");
  handOver(session, "removed", "alice@shop.test", 60000);

  clickControl(session.main, 1018);
  checkEqual(waitAppEnd(session), 0, "exit code after Close");
  if (kivoWindow) {
    TerminateProcess(kivoWindow, 0);
    CloseHandle(kivoWindow);
  }
}

void flowCase(Session& session) { runFlow(session, true); }
// The demonstration: the name stays published, for the lookup made after the program closed.
void demoCase(Session& session) {
  checkLook = false;
  runFlow(session, false);
}

}  // namespace

// The flow's steps for the keyboard-only flow (keyboard_cases.cpp).
int flowKivoAccepted(const Session& session) { return kivoAccepted(session); }
bool flowHandOver(const Session& session, const std::string& step, const std::string& text, int timeout_ms) {
  return handOver(session, step, text, timeout_ms);
}
std::vector<std::string> flowLines(const std::string& text) { return lines(text); }

void registerFlowCases(std::vector<Case>& cases) {
  cases.push_back({"flow", flowCase, 96});
  cases.push_back({"flow-144", flowCase, 144});
  cases.push_back({"demo", demoCase, 96});
}

}  // namespace gui
