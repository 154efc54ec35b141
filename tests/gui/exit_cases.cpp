// Work that waits while the person goes on: Unbind pressed while the start-up load waits for
// Kivo's vault lock, and the window closed while a publish, a connect or the update check is
// under way. The window must keep answering, and the program must end at once and cleanly,
// with every file it keeps whole.
#include <cstdio>

#include "driver.h"
#include "program_files.h"

namespace gui {

void enterSettings(Session& session, const std::string& site, const std::string& user,
                   const std::string& password);

namespace {

constexpr const char* UnboundText = "Unbound. Connect again to pick a wallet in Kivo.";

std::string paynameFile(const Session& session) { return dataRoot(session) + "\\payname\\payname.json"; }

// A name recorded by an earlier run, so that a half-written record would show.
void seedNameRecord(const Session& session) {
  CreateDirectoryW(wide(dataRoot(session)).c_str(), nullptr);
  CreateDirectoryW(wide(dataRoot(session) + "\\payname").c_str(), nullptr);
  const std::string record = std::string("{\n  \"names\": [\n    {\n      \"address\": \"") + WalletAddress +
                             "\",\n      \"paymail\": \"earlier@shop.test\",\n      \"pubkey\": \"" +
                             WalletIdentity + "\"\n    }\n  ]\n}\n";
  check(writeFile(paynameFile(session), record), "the earlier name record is written");
}

// A JSON document that was written to its end: one object, its brackets balanced outside
// strings. (The driver has no JSON reader; a cut-off file fails this.)
bool wholeJsonObject(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  if (begin == std::string::npos || text[begin] != '{' || text[end] != '}') return false;
  int depth = 0;
  bool inString = false;
  for (size_t i = begin; i <= end; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      if (--depth < 0) return false;
      if (depth == 0 && i != end) return false;
    }
  }
  return depth == 0 && !inString;
}

void checkWhole(const std::string& path, const std::string& when) {
  if (!check(fileExists(path), path + " is there " + when)) return;
  check(wholeJsonObject(readFile(path)), path + " is whole " + when);
}

// Every file below folder whose name holds ".tmp": what a cut-off replace leaves behind.
void findTemporaryFiles(const std::string& folder, std::vector<std::string>& found) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = utf8(entry.cFileName);
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) findTemporaryFiles(folder + "\\" + name, found);
    else if (name.find(".tmp") != std::string::npos) found.push_back(folder + "\\" + name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// The vault (its registry and each wallet's file), the settings and the name record.
void checkFilesWhole(const Session& session, const std::string& when) {
  const std::string root = dataRoot(session);
  checkWhole(root + "\\wallets.json", when);
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(wide(root + "\\wallets\\*").c_str(), &entry);
  int wallets = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = utf8(entry.cFileName);
      if (name == "." || name == ".." || !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      checkWhole(root + "\\wallets\\" + name + "\\wallet.json", when);
      ++wallets;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  check(wallets > 0, "the vault's wallets are there " + when);
  checkWhole(settingsFile(session), when);
  checkWhole(paynameFile(session), when);
  check(readFile(paynameFile(session)).find("earlier@shop.test") != std::string::npos,
        "the earlier name is still recorded " + when);
  std::vector<std::string> temporary;
  findTemporaryFiles(root, temporary);
  for (const std::string& path : temporary) fail("a temporary file is left " + when + ": " + path);
}

// The run-case script's server notes each request as it arrives, before its delay, in the
// run folder above the handshake folder: the work is under way and not yet answered.
bool serverHasRequest(const Session& session, const std::string& path) {
  const std::string log = session.options.handshake + "\\..\\requests.jsonl";
  return check(waitFor([&] { return readFile(log).find("\"target\":\"" + path) != std::string::npos; }, 10000),
               "the slow server has the request for " + path);
}

// Presses CloseButton and gives the program two seconds to be gone.
void closeAndCheckExit(Session& session, const std::string& during) {
  bringForward(session.main);
  const DWORD pressed = GetTickCount();
  clickControl(session.main, 1018);
  const long code = waitAppEnd(session, 2000);
  const DWORD took = GetTickCount() - pressed;
  if (code == -1) {
    fail("the program is still running 2 s after CloseButton " + during);
    killApp(session);
    return;
  }
  checkEqual(code, 0, "exit code after CloseButton " + during);
  note("ended " + std::to_string(took) + " ms after CloseButton " + during);
  checkFilesWhole(session, "after closing " + during);
}

// Answers a message sent now within 50 ms: the window thread is not waiting on anything.
bool answersPromptly(const Session& session, const std::string& when) {
  DWORD_PTR result = 0;
  const DWORD sent = GetTickCount();
  const LRESULT answered = SendMessageTimeoutW(session.main, WM_NULL, 0, 0, SMTO_NORMAL, 50, &result);
  const DWORD took = GetTickCount() - sent;
  return check(answered != 0, "the window answers within 50 ms " + when + " (waited " +
                                  std::to_string(took) + " ms)");
}

// The vault's only wallet is bound at start, and its load settles the house label in the
// vault registry under the vault lock. kivo-sim takes that lock right behind the program's
// start-up (which makes the binds folder while it holds the lock), so the load waits.
void unbindWhileLoadWaitsCase(Session& session) {
  const long made = runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --paymail Ann", nullptr);
  checkEqual(made, 0, "kivo-sim create");
  const std::string binds = dataRoot(session) + "\\binds";
  HANDLE kivo = startKivoSim(session, "hold-lock 5s --after \"" + binds + "\"");
  if (!check(kivo != nullptr, "kivo-sim holds the vault lock")) return;
  if (!startApp(session)) {
    TerminateProcess(kivo, 0);
    CloseHandle(kivo);
    return;
  }
  // Without the lock the panel shows the wallet within a fraction of a second.
  Sleep(300);
  checkEqual(textOf(session.main, 1010), "Connect Kivo", "HouseValue while the load waits for Kivo");

  bringForward(session.main);
  clickControl(session.main, 1002);
  // Time for the click to reach the window procedure; a sent message would otherwise be
  // answered before the click is handled.
  Sleep(300);
  answersPromptly(session, "after Unbind while the load waits for Kivo");
  check(WaitForSingleObject(kivo, 0) == WAIT_TIMEOUT, "kivo-sim still held the lock then");
  waitForText(session.main, 1008, UnboundText, 2000);
  checkEqual(textOf(session.main, 1008), UnboundText, "status after Unbind while the load waits");
  checkEqual(textOf(session.main, 1010), "Connect Kivo", "HouseValue after Unbind while the load waits");
  answersPromptly(session, "a moment later, the lock still held");

  // Kivo lets go: the load ends (it names the wallet after its label in the registry), and
  // it ends unbound.
  if (!check(WaitForSingleObject(kivo, 10000) == WAIT_OBJECT_0, "kivo-sim lets go of the lock")) TerminateProcess(kivo, 0);
  CloseHandle(kivo);
  const std::string registry = dataRoot(session) + "\\wallets.json";
  check(waitFor([&] { return readFile(registry).find("\"ann\"") != std::string::npos; }, 10000),
        "the load ends once the lock is free (the registry names the wallet ann)");
  Sleep(500);
  checkEqual(textOf(session.main, 1008), UnboundText, "status once the load has ended");
  checkEqual(textOf(session.main, 1010), "Connect Kivo", "HouseValue once the load has ended");
  checkEqual(textOf(session.main, 1011), "", "AddressValue once the load has ended");
  std::vector<std::string> bindFiles;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(wide(binds + "\\*.json").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do bindFiles.push_back(utf8(entry.cFileName));
    while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  check(bindFiles.empty(), "no bind file once the load has ended (" + std::to_string(bindFiles.size()) + " left)");
  clickControl(session.main, 1001);
  check(waitForText(session.main, 1008, "Waiting for Kivo to approve.", 2000),
        "Connect asks Kivo again after the unbind");
}

// The test network's shop.test answers every request after several seconds.
void closeDuringPublishCase(Session& session) {
  const long made = runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --paymail Ann", nullptr);
  checkEqual(made, 0, "kivo-sim create");
  seedNameRecord(session);
  if (!startApp(session)) return;
  if (!waitForText(session.main, 1010, "ann@kivo.example", 10000)) return;
  enterSettings(session, "https://shop.test", "admin", "abcd efgh ijkl mnop qrst uvwx");
  bringForward(session.main);
  clickControl(session.main, 1004);
  typeText("shop");
  clickControl(session.main, 1006);
  checkEqual(textOf(session.main, 1006), "Wait...", "PublishButton while the publish waits for the site");
  serverHasRequest(session, "/");
  Sleep(500);
  checkEqual(textOf(session.main, 1006), "Wait...", "the publish is still waiting for the site");
  closeAndCheckExit(session, "during a publish");
}

// No Kivo answers: the connect polls for its reply.
void closeDuringConnectCase(Session& session) {
  const long made = runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --mnemonic \"" + OtherWords + "\" --name Other", nullptr);
  checkEqual(made, 0, "kivo-sim create");
  seedNameRecord(session);
  if (!startApp(session)) return;
  bringForward(session.main);
  clickControl(session.main, 1001);
  checkEqual(textOf(session.main, 1008), "Waiting for Kivo to approve.", "status while connecting");
  Sleep(1500);
  closeAndCheckExit(session, "during a connect");
}

// The test network's product page answers after several seconds.
void closeDuringUpdateCheckCase(Session& session) {
  const long made = runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --paymail Ann", nullptr);
  checkEqual(made, 0, "kivo-sim create");
  seedNameRecord(session);
  if (!startApp(session)) return;
  waitForText(session.main, 1010, "ann@kivo.example", 10000);
  serverHasRequest(session, "/");
  Sleep(500);
  checkEqual(textOf(session.main, 1009), "Version 0.001", "VersionLabel while the check waits");
  closeAndCheckExit(session, "during the update check");
}

// The start-up load claims the wallet's label in the house registry while Kivo holds that
// file open, so the save is refused and retried for about a second before it rewrites the
// file in place: the window is closed in the middle of it.
void closeDuringSaveCase(Session& session) {
  const long made = runKivoSim(session, std::string("create --mnemonic \"") + WalletWords + "\" --name Demo --paymail Ann", nullptr);
  checkEqual(made, 0, "kivo-sim create");
  seedNameRecord(session);
  const std::string registry = dataRoot(session) + "\\orbisdale_paymail.json";
  check(writeFile(registry, "{\"names\": {}}\n"), "an empty house registry is written");
  HANDLE kivo = startKivoSim(session, "hold \"" + registry + "\" 8s");
  if (!check(kivo != nullptr, "kivo-sim holds the house registry open")) return;
  Sleep(500);  // kivo-sim has the file open
  if (!startAppOnly(session)) {
    TerminateProcess(kivo, 0);
    CloseHandle(kivo);
    return;
  }
  // The registry's temporary file beside it, whatever its name goes on with, stands while the
  // replace is retried; other files (the bind file at start-up) have temporary files too.
  const auto savingRegistry = [&] {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(wide(registry + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do found = found || utf8(entry.cFileName).size() > std::string("orbisdale_paymail.json").size();
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
  };
  const bool saving = waitFor([&] {
    session.main = findWindowOf(session.app.dwProcessId, L"OrbisdaleQuillmereShell");
    return session.main != nullptr && savingRegistry();
  }, 20000, 10);
  if (check(saving, "the start-up load is saving the house registry")) {
    // What the window's close box sends.
    const DWORD closed = GetTickCount();
    PostMessageW(session.main, WM_SYSCOMMAND, SC_CLOSE, 0);
    const long code = waitAppEnd(session, 2000);
    const DWORD took = GetTickCount() - closed;
    if (code == -1) {
      fail("the program is still running 2 s after the close during a save");
      killApp(session);
    } else {
      checkEqual(code, 0, "exit code after the close during a save");
      note("ended " + std::to_string(took) + " ms after the close during a save");
    }
    checkFilesWhole(session, "after closing during a save");
    checkWhole(registry, "after closing during a save");
    // The save under way was finished, not cut off.
    check(readFile(registry).find("\"ann\"") != std::string::npos,
          "the house registry holds the claim the load was saving");
  }
  TerminateProcess(kivo, 0);
  CloseHandle(kivo);
}

}  // namespace

void registerExitCases(std::vector<Case>& cases) {
  cases.push_back({"unbind-while-load-waits", unbindWhileLoadWaitsCase, 96});
  cases.push_back({"close-during-publish", closeDuringPublishCase, 96});
  cases.push_back({"close-during-connect", closeDuringConnectCase, 96});
  cases.push_back({"close-during-update-check", closeDuringUpdateCheckCase, 96});
  cases.push_back({"close-during-save", closeDuringSaveCase, 96});
}

}  // namespace gui
