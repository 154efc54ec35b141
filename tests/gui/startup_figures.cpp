// Start-up figures: from process creation to the window being shown, for quillmere.exe and
// for a bare Win32 window started the same way under the same Wine, a number of times each.
// Prints the figures; judging them is for the reader. With kivo-sim, also the program's start
// with a bound wallet to load.
#include <algorithm>
#include <cstdio>

#include "driver.h"

namespace gui {
namespace {

double millisToWindow(Session& session, const std::string& program, const wchar_t* class_name) {
  LARGE_INTEGER frequency, start, shown;
  QueryPerformanceFrequency(&frequency);
  Session run = session;
  run.options.app = program;
  QueryPerformanceCounter(&start);
  if (!startAppOnly(run)) return -1;
  const bool ok = waitFor([&] { return findWindowOf(run.app.dwProcessId, class_name) != nullptr; }, 20000, 1);
  QueryPerformanceCounter(&shown);
  run.main = findWindowOf(run.app.dwProcessId, class_name);
  if (run.main) PostMessageW(run.main, WM_CLOSE, 0, 0);
  if (waitAppEnd(run, 5000) == -1) killApp(run);
  if (!ok) return -1;
  return 1000.0 * static_cast<double>(shown.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void report(const char* what, std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  if (figures.empty() || figures.front() < 0) {
    std::printf("%-14s no window\n", what);
    return;
  }
  std::printf("%-14s median %7.1f ms  min %7.1f ms  max %7.1f ms  (%zu starts)\n", what,
              figures[figures.size() / 2], figures.front(), figures.back(), figures.size());
}

}  // namespace

double median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  return figures.empty() ? -1 : figures[figures.size() / 2];
}

void reportRatio(const char* what, const std::vector<double>& program,
                 const std::vector<double>& yardstick) {
  const double base = median(yardstick), own = median(program);
  if (base > 0 && own > 0) std::printf("ratio of medians%s %.2f\n", what, own / base);
}

int printStartupFigures(Session& session, const std::string& bare, int starts) {
  // A second vault whose only wallet the program binds by itself, as after a connect: its
  // start also loads that wallet. Only with kivo-sim at hand.
  Session bound = session;
  bool withWallet = false;
  if (!session.options.kivo_sim.empty()) {
    bound.local_app_data = session.local_app_data + "Bound";
    CreateDirectoryW(wide(bound.local_app_data).c_str(), nullptr);
    withWallet =
        runKivoSim(bound, std::string("create --mnemonic \"") + WalletWords + "\" --paymail ann",
                   nullptr) == 0;
    if (!withWallet) std::printf("kivo-sim could not make the wallet; figures without it only\n");
  }
  std::vector<double> program, yardstick, programBound;
  // Alternating, so that a slow moment of the machine falls on each.
  for (int i = 0; i < starts; ++i) {
    yardstick.push_back(millisToWindow(session, bare, L"QuillmereBareWindow"));
    program.push_back(millisToWindow(session, session.options.app, L"OrbisdaleQuillmereShell"));
    if (withWallet)
      programBound.push_back(millisToWindow(bound, session.options.app, L"OrbisdaleQuillmereShell"));
  }
  report("bare window", yardstick);
  report("quillmere.exe", program);
  if (withWallet) report("  with wallet", programBound);
  reportRatio("", program, yardstick);
  if (withWallet) reportRatio(" with wallet", programBound, yardstick);
  return 0;
}

}  // namespace gui
