#include "win32/async_wait.hpp"

namespace korvalinde::win32 {

void pumpMessagesUntil(bool (*ready)(const void* context), const void* context) {
  bool quit = false;
  WPARAM quitCode = 0;
  MSG message;
  while (!ready(context)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;  // only for a bad window filter, and there is none
    if (got == 0) {
      quit = true;
      quitCode = message.wParam;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace korvalinde::win32
