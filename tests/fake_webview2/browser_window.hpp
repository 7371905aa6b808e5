// The browser's own window inside the program's: a child window of the
// controller's parent, as the runtime makes one, where the keyboard focus goes
// on MoveFocus and where the page then gets the user's keys. Its log:
//   browserFocus {view, value}  the window got (1) or lost (0) the focus
//   pageKey {view, key}         a key press reached the page (WM_KEYDOWN)
// It paints nothing, so the program's window shows through where the page
// has drawn nothing yet.
#pragma once
#include <windows.h>

namespace fake {

// Null when `parent` is no window (any more).
HWND newBrowserWindow(HWND parent, int view);

}  // namespace fake
