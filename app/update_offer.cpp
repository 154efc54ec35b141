/*
 * Runs the product page check on a worker and brings its answer back to the window thread by
 * posted message. The handler keeps the outcome in the shared Shell state, where a later click on
 * the version label finds it.
 */
#include "app/update_offer.h"

#include <string>

#include "app/build_number.h"
#include "app/update_check.h"
#include "app/workers.h"
#include "platform/platform.h"
#include "platform/utf8_wide.h"
#include "quillmere/build_config.h"

namespace quillmere {

namespace {

void updateCheckWorker(HWND window) {
  const int build = fetchPageBuild(std::string(ProductPageUrl));
  // The window can be gone by the time the blocking fetch returns. The shift by one sends a failed
  // check, −1, as 0, and build 7 as 8.
  if (IsWindow(window))
    PostMessageW(window, UpdateCheckedMessage, static_cast<WPARAM>(build + 1), 0);
}

}  // namespace

void startUpdateCheck() {
  // Read here, on the window thread, and captured by value, so the worker need not touch the
  // shared state.
  HWND window = shell().main;
  // A check that cannot start means no check this start: the label keeps the version, as
  // after any failed check.
  (void)startWorker([window] { updateCheckWorker(window); });
}

void onUpdateChecked(WPARAM buildPlusOne) {
  Shell& s = shell();
  const int build = static_cast<int>(static_cast<long long>(buildPlusOne) - 1);
  s.updateAvailable = build > OwnBuild;
  if (s.version) {
    SetWindowTextW(s.version,
                   platform::utf8ToWide(versionText(s.updateAvailable, ProductPageUrl)).c_str());
    InvalidateRect(s.version, nullptr, FALSE);
  }
  if (!s.updateAvailable) return;
  const std::wstring offer = platform::utf8ToWide(updateOfferText(build));
  if (MessageBoxW(s.main, offer.c_str(), L"Quillmere", MB_YESNO | MB_ICONQUESTION) == IDYES)
    platform::openUrl(std::string(ProductPageUrl));
}

void onVersionClicked() {
  if (shell().updateAvailable) platform::openUrl(std::string(ProductPageUrl));
}

}  // namespace quillmere
