// Start reading at startAgain: the tries, and the pause between two.
#include "win32/recovery.hpp"

#include <chrono>

#include "core/constants.hpp"
#include "win32/async_wait.hpp"
#include "win32/late_failure.hpp"
#include "win32/messages.hpp"

namespace korvalinde::win32 {
namespace {

// False when `main` closed meanwhile. The timer only wakes the wait; its
// message goes to the window unanswered.
bool pauseWhileOpen(const HostWindow& main, std::chrono::milliseconds pause) {
  if (!main.isOpen()) return false;
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(pause.count());
  if (!SetTimer(main.handle(), kRetryPauseTimer, static_cast<UINT>(pause.count()), nullptr)) {
    Sleep(static_cast<DWORD>(pause.count()));  // no timer to be had: the window waits with the program
    return main.isOpen();
  }
  // The timer repeats, so an early tick only makes the wait a little longer.
  pumpMessagesUntil([&main, until] { return !main.isOpen() || GetTickCount64() >= until; });
  if (main.isOpen()) KillTimer(main.handle(), kRetryPauseTimer);
  return main.isOpen();
}

}  // namespace

bool startAgain(const HostWindow& main, StepFailure (*start)(void* context), void* context) {
  for (std::size_t attempt = 0;; ++attempt) {
    const StepFailure failure = start(context);
    if (SUCCEEDED(failure.result)) return main.isOpen();
    // Another instance uses the profile with other options: no pause mends that.
    const bool lasting = failure.result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (lasting || attempt == kBrowserRetryPauses.size()) failLate(failure.text, failure.result);
    if (!pauseWhileOpen(main, kBrowserRetryPauses[attempt])) return false;
  }
}

}  // namespace korvalinde::win32
