/*
 * Moves slow work to worker threads and brings the results back to the window thread. startJob and
 * startConnect refuse while jobBusy is set, otherwise set the busy state and start a worker; its
 * message leads to onJobDone or onConnectDone, which clears that state and refreshes the controls.
 * Since jobBusy is touched on the window thread alone it needs no lock, and it keeps a job and a
 * connect from overlapping. The wallet load does not take part in it and may run beside either.
 */
#include "app/jobs.h"

#include <memory>
#include <string>

#include "app/settings_window.h"
#include "app/shell_texts.h"
#include "app/workers.h"
#include "paymail/payname_record.h"
#include "plugin/install_job.h"
#include "site/publish_job.h"
#include "site/remove_job.h"
#include "site/site_settings.h"
#include "vault/wallet_access.h"
#include "vault/wallet_view.h"

namespace quillmere {

namespace {

void setStatus(std::string_view text) {
  setControlText(shell().main, StatusLine, text);
}

void postJobDone(HWND window, const std::string& status) {
  postText(window, JobDoneMessage, status);
}

void connectWorker(HWND window) {
  ConnectResult result = connectWallet();
  postText(window, ConnectDoneMessage, std::move(result.text), static_cast<WPARAM>(result.status));
}

// The window reads what the load published to its copy.
void walletLoadWorker(HWND window) {
  loadBoundWallet();
  PostMessageW(window, WalletLoadedMessage, 0, 0);
}

}  // namespace

void installJob(const JobStart& start) {
  const InstallResult result = installPluginJob(start.inputs.site);
  bool queued = false;
  // Posted ahead of the done message, so the window gets to the package first. Whether the request
  // could be queued is passed on to the choice of status text.
  if (result.showPackage) queued = PostMessageW(start.window, PackageSavedMessage, 0, 0) != 0;
  postJobDone(start.window, statusAfterShowRequest(result, queued));
}

void publishJob(const JobStart& start) {
  postJobDone(start.window, publishNameJob(start.inputs));
}

void removeJob(const JobStart& start) {
  postJobDone(start.window, removeNameJob(start.inputs));
}

void setBusy(bool busy, int buttonId) {
  Shell& s = shell();
  // Only a button that was given the wait label gets its own back; with waitButton at 0 the call
  // just enables the buttons.
  if (!busy && s.waitButton != 0) {
    setControlText(s.main, s.waitButton, labelAfterWait(s.waitButton));
    s.waitButton = 0;
  }
  s.jobBusy = busy;
  for (int id : BusyButtons) EnableWindow(GetDlgItem(s.main, id), busy ? FALSE : TRUE);
  if (busy && buttonId != 0) {
    s.waitButton = buttonId;
    // Comes after the loop, which may have disabled this button too. Left enabled, it still takes
    // a click during the work, and the starters answer that with AlreadyWorking.
    EnableWindow(GetDlgItem(s.main, buttonId), TRUE);
    setControlText(s.main, buttonId, text::Wait);
  }
}

void startJob(int buttonId, void (*job)(const JobStart&)) {
  Shell& s = shell();
  if (s.jobBusy) {
    setStatus(text::AlreadyWorking);
    return;
  }
  // Comes before the save and before the settings are read for the job, so both see what it takes
  // over.
  takeSettingsFields();
  const std::string field = controlText(s.main, NameEdit);
  saveSiteSettings(field);
  setBusy(true, buttonId);

  JobStart start;
  start.window = s.main;
  start.job = job;
  const SiteSettings& settings = siteSettings();
  start.inputs.alias = jobAlias(field);
  start.inputs.site = settings.site;
  start.inputs.user = settings.user;
  start.inputs.pass = settings.pass;
  // The closure owns the inputs from here on, and the job's reference points into it, so start
  // must not be used afterwards. If no thread starts, no done message will come, so the busy state
  // has to be undone here.
  if (!startWorker([start = std::move(start)] { start.job(start); })) {
    setBusy(false, 0);
    setStatus(text::CouldNotStart);
  }
}

void startConnect() {
  Shell& s = shell();
  if (s.jobBusy) {
    setStatus(text::AlreadyWorking);
    return;
  }
  if (walletView().connected) {
    setStatus(text::AlreadyConnected);
    return;
  }
  setBusy(true, ConnectButton);
  setStatus(text::WaitingForKivo);
  // Copied into the closure so that the worker need not read the shell, which belongs to the
  // window thread.
  HWND window = s.main;
  if (!startWorker([window] { connectWorker(window); })) {
    setBusy(false, 0);
    setStatus(text::CouldNotStart);
  }
}

void onConnectDone(WPARAM status, LPARAM parameter) {
  // Taken first, so the text is freed whichever way the handler returns.
  const std::unique_ptr<std::string> text = takePostedText(parameter);
  setBusy(false, 0);
  const char* result = text ? text->c_str() : nullptr;
  if (connectSucceeded(status, text.get())) {
    refreshWalletPanel();
    restoreNameField();
    // Needed even after the name field was restored: with no name to restore the field is left
    // alone, and no change notification would refresh the hint.
    refreshNameHint();
    setStatus(text::Connected);
    return;
  }
  setStatus(connectFailureText(result));
}

void onJobDone(LPARAM parameter) {
  const std::unique_ptr<std::string> text = takePostedText(parameter);
  setBusy(false, 0);
  refreshWalletPanel();
  refreshNameHint();
  // A null text leaves the status line as it was; the buttons are already free by then.
  if (text) setStatus(*text);
}

void onPackageSaved() {
  showPluginPackage(siteSettings().site);
}

void startWalletLoad() {
  HWND window = shell().main;
  // Without the thread the panel stays empty until a job or connect loads the wallet.
  if (!startWorker([window] { walletLoadWorker(window); })) setStatus(text::CouldNotStart);
}

void onWalletLoaded() {
  refreshWalletPanel();
  // The edit control clears its modified flag whenever the program sets the text, so a set
  // flag means the person has typed there since.
  if (SendMessageW(GetDlgItem(shell().main, NameEdit), EM_GETMODIFY, 0, 0) == 0) restoreNameField();
  refreshNameHint();
}

void refreshWalletPanel() {
  // One copy serves both the connected flag and the names, so a load finishing meanwhile cannot
  // mix two states in the panel.
  const WalletView view = walletView();
  const WalletPanelTexts texts =
      walletPanelTexts(view, view.connected ? paynamesOfWallet(view) : std::string());
  HWND main = shell().main;
  setControlText(main, HouseValue, texts.house);
  setControlText(main, AddressValue, texts.address);
  setControlText(main, KeptLine, texts.kept);
}

void refreshNameHint() {
  setControlText(shell().main, NameHint,
                 nameHintText(rawControlText(shell().main, NameEdit), siteSettings().site));
}

void restoreNameField() {
  const std::string name = restoredName(loadStoredAlias(), paynamesOfWallet(walletView()));
  if (!name.empty()) setControlText(shell().main, NameEdit, name);
}

}  // namespace quillmere
