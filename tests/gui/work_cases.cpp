// Work off the window thread: the busy state against a slow site, connecting through Kivo,
// unbinding, and the update check against a product page of the test network.
#include <algorithm>

#include "driver.h"
#include "program_files.h"

namespace gui {

void enterSettings(Session& session, const std::string& site, const std::string& user,
                   const std::string& password);

namespace {

const int BusyButtons[] = {1001, 1002, 1003, 1005, 1006, 1007};

std::string makeWallet(Session& session) {
  std::string out;
  const long code = runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --mnemonic \"" + OtherWords + "\" --name Other", &out);
  checkEqual(code, 0, "kivo-sim create");
  // One id a line; the first is the wallet to approve.
  return out.substr(0, out.find_first_of("\r\n"));
}

void busyCase(Session& session) {
  if (!startApp(session)) return;
  // The test network's shop.test holds every answer until this case says so (below), so the
  // job is still under way for every check of the busy window, however slow the machine.
  enterSettings(session, "https://shop.test", "admin", "abcd efgh ijkl mnop qrst uvwx");
  // A key lost while the settings were typed makes another site, one that fails at once and
  // ends the job before the checks below: say so here rather than there.
  const auto savedSite = [&] { return jsonStringMember(readFile(settingsFile(session)), "site"); };
  waitFor([&] { return savedSite() == "https://shop.test"; }, 5000);
  checkEqual(savedSite(), "https://shop.test", "the site saved from the settings window");
  bringForward(session.main);
  clickControl(session.main, 1005);
  const ULONGLONG pressed = GetTickCount64();
  checkEqual(textOf(session.main, 1005), "Wait...", "InstallButton while the job runs");
  check(enabled(session.main, 1005), "the waiting button stays enabled");
  for (int id : BusyButtons) {
    if (id != 1005) check(!enabled(session.main, id), "button " + std::to_string(id) + " is disabled while busy");
  }
  check(enabled(session.main, 1004) && enabled(session.main, 1018), "NameEdit and CloseButton stay usable");
  clickControl(session.main, 1004);
  typeText("busy");
  checkEqual(textOf(session.main, 1004), "busy", "typing into NameEdit while busy");

  // Disabled buttons draw their labels readable against their face (3:1 at least) and never
  // in the normal colour: in the button row and in the header alike.
  Capture shot = captureClient(session.main);
  screenshot(session, "busy");
  for (int id : {1006, 1001}) {
    const RECT button = childRect(session.main, id);
    int nearNormal = 0;
    double best = 1.0;
    for (int y = button.top + 4; y < button.bottom - 4; ++y) {
      // The face at the left end of the row, where no label reaches.
      const COLORREF face = pixelAt(shot, button.left + 8, y);
      for (int x = button.left + 8; x < button.right - 8; ++x) {
        const COLORREF c = pixelAt(shot, x, y);
        if (colourDistance(c, RGB(0x20, 0x10, 0x36)) <= 24) ++nearNormal;
        best = std::max(best, contrastRatio(c, face));
      }
    }
    note("disabled button " + std::to_string(id) + ": label contrast " + std::to_string(best) + ":1");
    check(best >= 3.0, "the label of disabled button " + std::to_string(id) +
                           " contrasts with its face at " + std::to_string(best) + ":1, want 3:1 or more");
    checkEqual(nearNormal, 0, "pixels in the normal text colour on disabled button " + std::to_string(id));
  }

  // A second press while it reads "Wait..." starts nothing.
  clickControl(session.main, 1005);
  waitForText(session.main, 1008, "Already working.", 2000);
  checkEqual(textOf(session.main, 1005), "Wait...", "still waiting after the second press");
  note("the busy window was checked in " + std::to_string(GetTickCount64() - pressed) + " ms");
  // A job that ends at once never reached the held site: an unreachable site also ends in the
  // saved zip, so without this the checks above would blame the keyboard or the status line.
  const std::string requests = session.options.handshake + "\\..\\requests.jsonl";
  check(waitFor([&] { return !readFile(requests).empty(); }, 10000),
        "the install job's request reached the site");

  // The site may answer now.
  check(writeFile(session.options.handshake + "\\answer-site", "go"), "the site is told to answer");
  waitFor([&] { return textOf(session.main, 1005) == "Install plugin"; }, 30000);
  checkEqual(textOf(session.main, 1005), "Install plugin", "InstallButton after the job's message");
  for (int id : BusyButtons) check(enabled(session.main, id), "button " + std::to_string(id) + " enabled again");
  checkPaintedAsFresh(session, 1008, "status line after the job's message");
  checkPaintedAsFresh(session, 1005, "InstallButton after the job's message");
  check(textOf(session.main, 1008) != "Already working." && !textOf(session.main, 1008).empty(),
        "the job's result replaces the status line (now \"" + textOf(session.main, 1008) + "\")");
}

// Connect with kivo-sim answering in the given way; returns after the result is shown.
void connectWith(Session& session, const std::string& answer, const std::string& want_status,
                 int timeout_ms) {
  const std::string id = makeWallet(session);
  if (!startApp(session)) return;
  checkEqual(textOf(session.main, 1010), "Connect Kivo", "HouseValue before connecting");
  std::string mode = answer == "approve" ? "approve " + id : answer;
  HANDLE kivo = startKivoSim(session, "answer " + mode + " --count 1 --timeout 90s");
  bringForward(session.main);
  clickControl(session.main, 1001);
  checkEqual(textOf(session.main, 1008), "Waiting for Kivo to approve.", "status while connecting");
  checkEqual(textOf(session.main, 1001), "Wait...", "ConnectButton while connecting");
  check(!enabled(session.main, 1002), "UnbindButton disabled while connecting");
  waitFor([&] { return textOf(session.main, 1008) != "Waiting for Kivo to approve."; }, timeout_ms, 200);
  checkEqual(textOf(session.main, 1008), want_status, "status after Kivo's answer");
  checkEqual(textOf(session.main, 1001), "Connect", "ConnectButton after the answer");
  if (kivo) {
    WaitForSingleObject(kivo, 5000);
    TerminateProcess(kivo, 0);
    CloseHandle(kivo);
  }
}

void connectApproveCase(Session& session) {
  connectWith(session, "approve", "Connected.", 20000);
  if (!session.main) return;
  checkEqual(textOf(session.main, 1011), WalletAddress, "AddressValue after connecting");
  const std::string house = textOf(session.main, 1010);
  check(house != "Connect Kivo" && !house.empty(), "HouseValue shows the wallet's house paymail (\"" + house + "\")");
  screenshot(session, "connected");
  clickControl(session.main, 1001);
  checkEqual(textOf(session.main, 1008), "Already connected. Unbind to pick another wallet.",
             "Connect while connected");
  // Unbind.
  clickControl(session.main, 1002);
  checkEqual(textOf(session.main, 1008), "Unbound. Connect again to pick a wallet in Kivo.", "status after Unbind");
  checkEqual(textOf(session.main, 1010), "Connect Kivo", "HouseValue after Unbind");
  checkEqual(textOf(session.main, 1011), "", "AddressValue after Unbind");
  checkEqual(textOf(session.main, 1013), "", "KeptLine after Unbind");
}

void connectDenyCase(Session& session) {
  connectWith(session, "deny", "error: connect denied in Kivo.", 20000);
  if (session.main) checkEqual(textOf(session.main, 1010), "Connect Kivo", "HouseValue after a refusal");
}

void connectSilentCase(Session& session) {
  connectWith(session, "silent", "error: Kivo did not approve in time. Open Kivo.exe and try Connect again.", 90000);
}

// A vault whose only wallet the program binds by itself: the wallet is loaded after the window
// is up, and the panel shows it without any click.
void boundAtStartCase(Session& session) {
  const long code = runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --paymail Ann", nullptr);
  checkEqual(code, 0, "kivo-sim create");
  if (!startApp(session)) return;
  if (!waitForText(session.main, 1010, "ann@kivo.example", 10000)) return;
  checkEqual(textOf(session.main, 1011), WalletAddress, "AddressValue once the wallet has loaded");
  checkEqual(textOf(session.main, 1008), "", "status line after start-up");
  clickControl(session.main, 1001);
  checkEqual(textOf(session.main, 1008), "Already connected. Unbind to pick another wallet.",
             "Connect with the wallet loaded at start");
}

// ---- update check: the run-case script serves the page named after the case ---------------
constexpr const char* PageUrl = "https://quillmere.example/";

HWND waitForOffer(const Session& session, int timeout_ms) {
  HWND box = nullptr;
  waitFor([&] { return (box = findWindowOf(session.app.dwProcessId, L"#32770")) != nullptr; }, timeout_ms);
  return box;
}

void updateOffered(Session& session, const std::string& version) {
  if (!startApp(session)) return;
  HWND box = waitForOffer(session, 20000);
  if (!check(box != nullptr, "an update offer comes up")) return;
  check(GetWindow(box, GW_OWNER) == session.main, "the offer is owned by the main window");
  checkEqual(textOf(box), "Quillmere", "caption of the offer");
  checkEqual(textOf(box, 0xFFFF), "Version " + version + " is on the shelf.\n\nOpen the page?", "text of the offer");
  check(control(box, IDYES) && control(box, IDNO), "the offer has Yes and No");
  checkEqual(textOf(session.main, 1009), std::string("Update available, ") + PageUrl, "VersionLabel with an update");
  screenshot(session, "update-offer");
  clickControl(box, IDNO);
  waitFor([&] { return IsWindow(box) == FALSE; }, 3000);
  check(IsWindow(box) == FALSE, "No closes the offer");
  checkEqual(textOf(session.main, 1009), std::string("Update available, ") + PageUrl, "VersionLabel after No");
  // The label is drawn in the update colour.
  Sleep(200);
  const Capture shot = captureClient(session.main);
  const RECT label = childRect(session.main, 1009);
  int red = 0;
  for (int y = label.top; y < label.bottom; ++y)
    for (int x = label.left; x < label.right; ++x)
      if (colourDistance(pixelAt(shot, x, y), RGB(0xB0, 0x20, 0x40)) <= 10) ++red;
  check(red > 0, "VersionLabel is drawn in #B02040 once an update is known");
}

void updateNone(Session& session) {
  if (!startApp(session)) return;
  checkEqual(textOf(session.main, 1009), "Version 0.001", "VersionLabel at start");
  // The check ends within its own time limits; no offer may come in that time.
  check(waitForOffer(session, 17000) == nullptr, "no update offer");
  checkEqual(textOf(session.main, 1009), "Version 0.001", "VersionLabel after the check");
}

void updateNewerCase(Session& session) { updateOffered(session, "0.002"); }
void updateOverrideCase(Session& session) { updateOffered(session, "0.002"); }

}  // namespace

void registerWorkCases(std::vector<Case>& cases) {
  cases.push_back({"busy-slow-site", busyCase, 96});
  cases.push_back({"connect-approve-unbind", connectApproveCase, 96});
  cases.push_back({"connect-deny", connectDenyCase, 96});
  cases.push_back({"connect-silent", connectSilentCase, 96});
  cases.push_back({"bound-at-start", boundAtStartCase, 96});
  cases.push_back({"update-newer", updateNewerCase, 96});
  cases.push_back({"update-same", updateNone, 96});
  cases.push_back({"update-unreachable", updateNone, 96});
  cases.push_back({"update-version-overrides", updateOverrideCase, 96});
}

}  // namespace gui
