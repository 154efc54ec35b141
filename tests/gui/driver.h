// The GUI driver: starts quillmere.exe as a person would, drives it with real mouse and
// keyboard input and reads back what the window shows. Cases are plain functions over a
// Session; a failed check is recorded and the case goes on, so one run names every fault.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../test_wallets.h"
#include "win32_helpers.h"

namespace gui {

// ---- outcome of checks -------------------------------------------------------------------
void fail(const std::string& what);
bool check(bool ok, const std::string& what);
bool checkEqual(const std::string& got, const std::string& want, const std::string& what);
bool checkEqual(long got, long want, const std::string& what);
int failures();
void note(const std::string& what);  // a line of the run's log, for the demo and for humans

// ---- the test wallets ----------------------------------------------------------------------
// The vault's test wallet ("abandon" x 11 + "about"), its identity key and first payment
// address; and a second wallet, so that the program does not bind the vault's only wallet by
// itself.
inline constexpr const char* WalletWords = quillmere::test::MnemonicA;
inline constexpr const char* WalletIdentity = quillmere::test::IdentityA;
inline constexpr const char* WalletAddress = quillmere::test::PaymentAddressA0;
inline constexpr const char* OtherWords = quillmere::test::MnemonicB;

// ---- the program under test ---------------------------------------------------------------
struct Options {
  std::string app;        // quillmere.exe
  std::string kivo_sim;   // kivo-sim.exe
  std::string work;       // a fresh folder for this case (LOCALAPPDATA lives below it)
  std::string shots;      // where screenshots go (may be empty)
  std::string handshake;  // a folder shared with the run-case script (the e2e install step)
};

struct Session {
  Options options;
  std::string local_app_data;  // Windows path
  PROCESS_INFORMATION app{};
  HWND main = nullptr;
  int dpi = 96;
};

std::string dataRoot(const Session& session);  // LOCALAPPDATA\Orbisdale
// Starts quillmere.exe with LOCALAPPDATA set to the session's folder; waits for its window.
bool startApp(Session& session, int timeout_ms = 20000);
// Starts the program without waiting for its window.
bool startAppOnly(Session& session);
// Prints start-up figures of the program next to the bare window program.
int printStartupFigures(Session& session, const std::string& bare, int starts);
// Starts a second copy and returns its exit code (or -1 when it did not end in time).
long startSecondCopy(Session& session, int timeout_ms = 15000);
// Waits for the program to end after a close; returns its exit code, -1 on time-out.
long waitAppEnd(Session& session, int timeout_ms = 10000);
void killApp(Session& session);
// Runs kivo-sim with the session's LOCALAPPDATA; returns its exit code and standard output.
long runKivoSim(const Session& session, const std::string& args, std::string* out,
                int timeout_ms = 30000);
// Starts kivo-sim without waiting (answering connect requests in the background).
HANDLE startKivoSim(const Session& session, const std::string& args);
void setDisplayDpi(int dpi);

// ---- reading the window back --------------------------------------------------------------
HWND control(HWND parent, int id);
std::string textOf(HWND window);
std::string textOf(HWND parent, int id);
bool enabled(HWND parent, int id);
RECT clientRectOf(HWND window);                 // 0,0,w,h
RECT childRect(HWND parent, int id);            // in the parent's client coordinates
RECT outerRect(HWND window);
std::string cueBannerOf(HWND edit);             // read from the owning process
// Waits until pred() holds, pumping nothing (the program is another process).
bool waitFor(const std::function<bool()>& pred, int timeout_ms, int step_ms = 50);
bool waitForText(HWND parent, int id, const std::string& want, int timeout_ms);

// A copy of a window's client area as it is on the screen, 32-bit BGRX rows.
struct Capture {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
};
Capture captureClient(HWND window);
COLORREF pixelAt(const Capture& capture, int x, int y);  // RGB()
// What the screen shows of control id equals what a fresh paint of the whole window gives:
// a control that draws over its old content without clearing it fails this.
bool checkPaintedAsFresh(const Session& session, int id, const std::string& when);
bool saveBmp(const Capture& capture, const std::string& path);
void screenshot(const Session& session, const std::string& name);
// The same of another window of the program (the settings window, a message box).
void screenshotOf(const Session& session, HWND window, const std::string& name);
std::string hexColour(COLORREF colour);
int colourDistance(COLORREF a, COLORREF b);
// The contrast ratio of two colours by their relative luminance: 1 to 21.
double contrastRatio(COLORREF a, COLORREF b);

// ---- input as a person gives it -----------------------------------------------------------
void moveMouseTo(int screen_x, int screen_y);
void clickAt(int screen_x, int screen_y);
void clickControl(HWND parent, int id);
void pressMouseOn(HWND parent, int id);   // button down, no release
void releaseMouse();
// Drags the window's bottom-right sizing corner by (dx, dy), as a person resizes it.
void dragCorner(HWND window, int dx, int dy);
void typeText(const std::string& utf8_text);
void pressKey(WORD vk);
// Presses vk with Shift held, then lets the program settle for settle_ms.
void pressShifted(WORD vk, int settle_ms = 80);
void selectAllAndType(HWND parent, int id, const std::string& utf8_text);
void bringForward(HWND window);

// ---- the layout the window must have, computed here from the design's numbers ----------
int scalePx(int n, int dpi);
std::map<int, RECT> expectedMainLayout(int client_width, int dpi);

// ---- colours of the design and the blends the painting uses ------------------------------
COLORREF blendColour(COLORREF a, COLORREF b, int t);

// ---- the cases ----------------------------------------------------------------------------
using CaseFunction = void (*)(Session&);
struct Case {
  const char* name;
  CaseFunction run;
  int dpi;
};
const std::vector<Case>& allCases();

}  // namespace gui
