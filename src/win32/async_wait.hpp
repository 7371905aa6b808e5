// Waiting while the thread's messages go on: for WebView2's asynchronous
// answers, which come through them, or for a pause to end.
#pragma once
#include <windows.h>

namespace korvalinde::win32 {

// Dispatches the thread's messages until `ready(context)` holds. A WM_QUIT
// met on the way is put back afterwards, for the message loop to see.
void pumpMessagesUntil(bool (*ready)(const void* context), const void* context);

template <typename Ready>
void pumpMessagesUntil(const Ready& ready) {
  pumpMessagesUntil([](const void* context) { return (*static_cast<const Ready*>(context))(); }, &ready);
}

}  // namespace korvalinde::win32
