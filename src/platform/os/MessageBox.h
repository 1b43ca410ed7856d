#pragma once
// A modal message box for the few fatal messages the game shows before (or
// instead of) its own user interface.
#include <functional>
#include <string>

namespace os {

// Shows a dialog with an OK button and waits for it. Without a display (no X11
// or Wayland session, or the offscreen/dummy video driver) or when the dialog
// cannot be shown, writes "title: text" and a newline to stderr instead.
// Returns true when a dialog was shown. With `stopAsked`, the wait looks at it
// every few milliseconds, and a stop asked meanwhile (a stop signal's flag)
// ends the dialog and the wait, as OK would.
bool ShowMessageBox(const std::string& title, const std::string& text,
                    const std::function<bool()>& stopAsked = nullptr);

// Runs `dialog`, which shows a desktop dialog and waits for it (the desktop's
// toolkits show it in a child process of this one), on a thread of its own,
// and waits for it while `stopAsked` does not hold: a stop asked ends the
// dialog's process, and the wait. What `dialog` gave, or true when stopped.
bool WaitForDialog(const std::function<bool()>& dialog, const std::function<bool()>& stopAsked);

} // namespace os
