// quillmere_gui_driver CASE --app EXE --kivo-sim EXE --work DIR [--shots DIR] [--handshake DIR]
//   runs one case against a fresh copy of the program; exits 0 when every check held.
// quillmere_gui_driver --startup-figures N --bare EXE --app EXE [--kivo-sim EXE] --work DIR
//   prints start-up figures of the program next to a bare window, N starts each (with
//   kivo-sim also a start that loads a bound wallet).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"

namespace gui {

void registerWindowCases(std::vector<Case>& cases);
void registerSettingsCases(std::vector<Case>& cases);
void registerWorkCases(std::vector<Case>& cases);
void registerFlowCases(std::vector<Case>& cases);
void registerRepaintCases(std::vector<Case>& cases);
void registerKeyboardCases(std::vector<Case>& cases);
void registerExitCases(std::vector<Case>& cases);

const std::vector<Case>& allCases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> all;
    registerWindowCases(all);
    registerSettingsCases(all);
    registerWorkCases(all);
    registerFlowCases(all);
    registerRepaintCases(all);
    registerKeyboardCases(all);
    registerExitCases(all);
    return all;
  }();
  return cases;
}

// Every case runs with its vault below a profile folder whose name the ANSI code page cannot
// hold, as Windows makes one for a user named so: a narrow path anywhere in the program or in
// kivo-sim loses it. Each case has a Wine prefix of its own, so the folder starts empty.
const std::string ProfileLocalAppData =
    "C:\\users\\Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0\\AppData\\Local";

std::string makeLocalAppData() {
  const std::wstring path = wide(ProfileLocalAppData);
  for (std::size_t cut = path.find(L'\\', 3);; cut = path.find(L'\\', cut + 1)) {
    CreateDirectoryW(path.substr(0, cut).c_str(), nullptr);
    if (cut == std::wstring::npos) break;
  }
  return ProfileLocalAppData;
}

}  // namespace gui

int wmain(int argc, wchar_t** argv) {
  using namespace gui;
  std::string name, bare;
  int figures = 0;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = utf8(argv[i]);
    const std::string value = i + 1 < argc ? utf8(argv[i + 1]) : std::string();
    if (arg == "--app") options.app = value, ++i;
    else if (arg == "--kivo-sim") options.kivo_sim = value, ++i;
    else if (arg == "--work") options.work = value, ++i;
    else if (arg == "--shots") options.shots = value, ++i;
    else if (arg == "--handshake") options.handshake = value, ++i;
    else if (arg == "--bare") bare = value, ++i;
    else if (arg == "--startup-figures") figures = std::atoi(value.c_str()), ++i;
    else if (arg == "--list") {
      for (const Case& c : allCases()) std::printf("%s\n", c.name);
      return 0;
    } else name = arg;
  }
  if (figures > 0 && !bare.empty() && !options.app.empty() && !options.work.empty()) {
    Session session;
    session.options = options;
    session.local_app_data = makeLocalAppData();
    return printStartupFigures(session, bare, figures);
  }
  const Case* chosen = nullptr;
  for (const Case& c : allCases()) if (name == c.name) chosen = &c;
  if (!chosen || options.app.empty() || options.work.empty()) {
    std::fprintf(stderr, "usage: quillmere_gui_driver CASE --app EXE --kivo-sim EXE --work DIR "
                         "[--shots DIR] [--handshake DIR] | --list\n");
    return 2;
  }
  Session session;
  session.options = options;
  session.dpi = chosen->dpi;
  session.local_app_data = makeLocalAppData();
  chosen->run(session);
  if (session.app.hProcess) {
    // Whatever the case left open ends here, so no copy outlives the case.
    if (session.main) PostMessageW(session.main, WM_CLOSE, 0, 0);
    if (waitAppEnd(session, 5000) == -1) killApp(session);
  }
  setDisplayDpi(96);
  std::printf("%s: %s\n", chosen->name, failures() == 0 ? "passed" : "FAILED");
  return failures() == 0 ? 0 : 1;
}
