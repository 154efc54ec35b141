// The update check on the window's side: its thread, and what the window does with its
// answer. Window thread only.
#pragma once

#include "app/win_shell.h"

namespace quillmere {

// One detached check of the product page; a thread that cannot start means no offer.
void startUpdateCheck();

void onUpdateChecked(WPARAM buildPlusOne);

// VersionLabel was clicked.
void onVersionClicked();

}  // namespace quillmere
