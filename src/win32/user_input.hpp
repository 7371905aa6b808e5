// The user's clicks, touches and key presses as Windows itself reports them.
// A page's window is the browser's, in a process of its own, so its mouse and
// key messages never reach this program's windows: raw input does.
#pragma once
#include <windows.h>

namespace korvalinde::win32 {

// Raw input goes to `window` while the program is the active one, also when
// the browser's windows have the input. Asked for again by each window that
// becomes active, so that it never goes to a window that is gone.
void watchUserInput(HWND window);
// The program is no longer the active one: nothing is watched meanwhile.
void stopWatchingUserInput();
// WM_INPUT's report is a button, key or touch going down.
bool isUserPress(LPARAM rawInput);
// Handles the raw input still waiting in the queue: input comes after posted
// messages, so a press can wait behind the notice of the call it caused.
void takeWaitingUserInput();

}  // namespace korvalinde::win32
