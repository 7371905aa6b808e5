// Waiting for WebView2's asynchronous answers from the message loop, and the
// way out when the runtime fails after it had taken a request.
#pragma once
#include <windows.h>

#include <string_view>

#include "com.hpp"
#include "late_failure.hpp"

namespace korvalinde::win32 {

// The outcome of one asynchronous creation, shared with its completion
// handler, which can outlive the wait.
template <typename Interface>
struct Completion {
  bool done = false;
  HRESULT result = E_PENDING;
  ComPtr<Interface> value;
};

// WebView2 failed after it had taken the request: nothing the program could
// show would help, so say what failed and end here.
[[noreturn]] inline void failLate(std::string_view text, HRESULT result) {
  endWithLateFailure(text, static_cast<unsigned long>(result));
}

// Dispatches the thread's messages until `ready` holds. A WM_QUIT met on the
// way is put back afterwards, for the message loop to see.
template <typename Ready>
void pumpMessagesUntil(const Ready& ready) {
  bool quit = false;
  WPARAM quitCode = 0;
  MSG message;
  while (!ready()) {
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

// For calls whose failure leaves nothing to do; each caller says why.
inline void ignoreFailure(HRESULT) {}

}  // namespace korvalinde::win32
