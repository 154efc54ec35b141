// The shell's worker threads and the way their results reach the window. A worker is counted
// from its start to its end, so the process knows at its end whether one may still be inside
// the HTTP library or a vault file; its text reaches the window by posted message, and a text
// whose message will never be handled (the window is gone, or goes before it gets there) is
// freed rather than left behind.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/win_shell.h"

namespace quillmere {

// Starts body on a detached thread. False when it could not be started; nothing ran then.
bool startWorker(std::function<void()> body);

// Whether a worker started by startWorker has not yet returned. Any thread.
bool workersRunning();

// Worker side: posts message to window with the text as lParam and value as wParam. From here
// on the text is the window's, or it is freed here or by closeMailbox.
void postText(HWND window, UINT message, std::string text, WPARAM value = 0);

// Window side, in the message's handler: the text posted with it (null for none).
std::unique_ptr<std::string> takePostedText(LPARAM parameter);

// After the message loop: frees the texts of messages that will never be handled, and every
// later postText frees its text at once.
void closeMailbox();

}  // namespace quillmere
