// Waiting for WebView2's asynchronous answers from the message loop, and the
// way out when the runtime fails after it had taken a request.
#pragma once
#include <windows.h>

#include <string_view>

#include "core/late_failure.hpp"
#include "win32/com.hpp"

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

// Dispatches the thread's messages until `ready(context)` holds. A WM_QUIT
// met on the way is put back afterwards, for the message loop to see.
void pumpMessagesUntil(bool (*ready)(const void* context), const void* context);

template <typename Ready>
void pumpMessagesUntil(const Ready& ready) {
  pumpMessagesUntil([](const void* context) { return (*static_cast<const Ready*>(context))(); }, &ready);
}

// For calls whose failure leaves nothing to do; each caller says why.
inline void ignoreFailure(HRESULT) {}

}  // namespace korvalinde::win32
