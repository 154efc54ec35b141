// Work off the window thread: the job and connect starters with the busy state, the handlers
// of their result messages, and the refreshes of the wallet panel, name hint and name field.
// Window thread only; the workers talk back by posted message alone.
#pragma once

#include "app/win_shell.h"
#include "site/job_inputs.h"

namespace quillmere {

// What a job thread gets: its own copy of everything it reads.
struct JobStart {
  HWND window = nullptr;
  void (*job)(const JobStart&) = nullptr;
  JobInputs inputs;
};

// The bodies behind buttons 1005, 1006 and 1007; each posts exactly one JobDoneMessage.
void installJob(const JobStart& start);
void publishJob(const JobStart& start);
void removeJob(const JobStart& start);

void setBusy(bool busy, int buttonId);
void startJob(int buttonId, void (*job)(const JobStart&));
void startConnect();

// lParam of the messages: the text, owned from here on (null is allowed); the connect's
// wParam: its ConnectStatus.
void onConnectDone(WPARAM status, LPARAM text);
void onJobDone(LPARAM text);
// The install job saved the package: show it and open the site's upload page.
void onPackageSaved();

// Runs loadBoundWallet on a worker, which may derive keys and wait for the vault lock to
// settle the house label; WalletLoadedMessage follows. Started once the window is shown.
void startWalletLoad();
// Fills the wallet panel from the loaded copy; the name field follows it unless the user has
// typed in it meanwhile.
void onWalletLoaded();

void refreshWalletPanel();
void refreshNameHint();
void restoreNameField();

}  // namespace quillmere
