// Keyboard use of the two windows: Tab and Shift+Tab through the controls, Enter on a
// focused button, Escape on the settings window, and the focus kept across activations.
// The windows are plain windows, not dialogs, so the message loop gives each key to this
// first. Window thread only.
#pragma once

#include "app/win_shell.h"

namespace quillmere {

// True when the message was a navigation key of the main or the settings window and has
// been acted on; the loop then neither translates nor dispatches it.
bool handleNavigationKey(const MSG& message);

// For a window procedure of a top-level window: remembers the focused control when the
// window is deactivated and gives the focus back to it (or to the first control) when the
// window itself gets the focus. True when the message needs nothing more.
bool keepChildFocus(HWND window, UINT message, WPARAM wParam);

// For a button's procedure. The button got the focus (by any means): it is where the keyboard
// goes back to after the button was disabled.
void noteFocus(HWND control);
// The control was enabled again: if it lost the focus by being disabled and nothing has
// taken it since, it takes it back, so a job's button keeps the keyboard through the job.
void focusReturnsTo(HWND control);

}  // namespace quillmere
