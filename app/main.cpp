// The program's entry point: one copy per session, the process prepared in the order the
// window relies on, then the message loop.
#include "app/win_shell.h"

#include <commctrl.h>
#include <curl/curl.h>
#include <objbase.h>
#include <openssl/crypto.h>
#include <shellscalingapi.h>

#include "app/dpi_scale.h"
#include "app/jobs.h"
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/update_offer.h"
#include "app/workers.h"
#include "https/libcurl_setup.h"
#include "platform/file_writes.h"
#include "platform/platform.h"
#include "platform/utf8_wide.h"
#include "site/site_settings.h"
#include "vault/app_binding.h"

namespace quillmere {

namespace {

int dpiUnderPointer() {
  POINT point{};
  if (!GetCursorPos(&point)) return BaseDpi;
  HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  UINT x = 0, y = 0;
  if (!monitor || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y) != S_OK) return BaseDpi;
  return usableDpi(static_cast<int>(x));
}

int runMessageLoop() {
  MSG message{};
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    if (handleNavigationKey(message)) continue;
    if (shell().settings && IsDialogMessageW(shell().settings, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 0;
}

// The end of the process with workers perhaps still running: what they would post is freed,
// a file they are writing is finished first, and the HTTP library is left alone while one
// may be inside it (its global clean-up is not thread-safe, and the process ends anyway).
void endWork(bool curlReady) {
  closeMailbox();
  if (workersRunning()) {
    platform::stopFileWrites();
    return;
  }
  if (curlReady) curl_global_cleanup();
}

int run(HINSTANCE instance, int showCommand) {
  // Before anything can load a DLL by name: none may come from the program's folder.
  platform::restrictLibrarySearch();
  // OpenSSL would free its global state from an exit handler while a worker may still be in
  // a handshake; the process's end frees it. This must be its first initialisation.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  const std::string folder = platform::programFolder();
  SetCurrentDirectoryW(platform::utf8ToWide(folder).c_str());
  if (platform::raiseWindowOfClass("OrbisdaleQuillmereShell")) return 0;

  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  initAppBinding(folder, "Quillmere");
  loadSiteSettings();

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  shell().instance = instance;
  int exitCode = 0;
  bool curlReady = false;
  if (registerMainWindowClass()) {
    shell().dpi = dpiUnderPointer();
    if (createMainWindow(showCommand)) {
      // Nothing before the window needs the HTTP library; its global set-up is not
      // thread-safe, so it comes before the first thread.
      initHttpClient();
      curlReady = true;
      // The wallet load may derive keys and wait for the vault lock: never before the window.
      startWalletLoad();
      startUpdateCheck();
      exitCode = runMessageLoop();
    }
  }
  endWork(curlReady);
  if (SUCCEEDED(com)) CoUninitialize();
  return exitCode;
}

}  // namespace

}  // namespace quillmere

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  return quillmere::run(instance, showCommand);
}
