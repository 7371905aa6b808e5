// Light or dark, as the desktop's app mode says: the title bar and the
// window's background follow it, also when the user switches while the
// program runs. The page follows it by itself (WebView2's default colour
// scheme is the system's).
#pragma once
#include <windows.h>

namespace korvalinde::win32 {

// Gives `window` the frame and background of the desktop's app mode now.
void followAppMode(HWND window);
// On WM_SETTINGCHANGE: again when the desktop's colours are what changed.
void settingChanged(HWND window, LPARAM setting);

}  // namespace korvalinde::win32
