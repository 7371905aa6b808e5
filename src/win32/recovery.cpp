// Start reading at Recovery::browserFailed: what each kind of failed process
// means for the program, how the reports of one crash count once, and
// bringing the browser back after its process died, tried again after a
// pause while the dying process still holds the profile.
#include "win32/recovery.hpp"

#include "core/constants.hpp"
#include "win32/async_wait.hpp"
#include "win32/late_failure.hpp"
#include "win32/messages.hpp"

namespace korvalinde::win32 {

void Recovery::browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      browserProcessExited(window);
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      // The page, or a frame of it, shows WebView2's error page until it is
      // loaded again; WebView2 brings back only GPU and utility processes.
      countFailure(window, kind);
      window.host().reload();
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // Not a crash: raised again every little while for as long as the page
      // hangs, which a busy machine can cause too. The page may come back;
      // the user decides, and it never counts toward the limit.
      window.pageUnresponsive();
      break;
    default:
      break;  // helper processes: WebView2 restarts those itself
  }
}

// Every browser a crash touched reports it; the core counts them as one.
void Recovery::countFailure(const HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (!limit_.allowReport(&window)) failLate(kProcessFailedText, static_cast<HRESULT>(kind));
}

void Recovery::browserProcessExited(HostWindow& window) {
  // Every browser of the environment reports the same exit; the first one
  // counts, the others are closed or recovered by the time theirs arrives.
  if (posted_ || !window.host().browserExited()) return;
  countFailure(window, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  // From the main window's own message, never from inside a popup's, which
  // the recovery closes.
  posted_ = main_.handle() && PostMessageW(main_.handle(), kRecoverBrowser, 0, 0);
}

// The browser process is gone with every browser it had. The main window
// gets a new environment and browser from the same profile, set up as
// before, back on the application.
void Recovery::recoverBrowser() {
  posted_ = false;
  owner_.closeBrowsers();
  for (std::size_t attempt = 0;; ++attempt) {
    const StepFailure failure = owner_.startBrowserAgain();
    if (SUCCEEDED(failure.result)) break;
    // Another instance uses the profile with other options: no pause mends that.
    const bool lasting = failure.result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (lasting || attempt == kBrowserRetryPauses.size()) failLate(failure.text, failure.result);
    if (!pauseWhileOpen(kBrowserRetryPauses[attempt])) return;
  }
  if (!main_.host().created()) return;  // closed meanwhile: the program ends as usual
  owner_.resumeMainBrowser();
}

// False when the main window closed meanwhile. The timer only wakes the
// wait; its message goes to the window unanswered.
bool Recovery::pauseWhileOpen(std::chrono::milliseconds pause) {
  if (!main_.handle()) return false;
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(pause.count());
  if (!SetTimer(main_.handle(), kRetryPauseTimer, static_cast<UINT>(pause.count()), nullptr)) {
    Sleep(static_cast<DWORD>(pause.count()));  // no timer to be had: the window waits with the program
    return main_.handle() != nullptr;
  }
  // The timer repeats, so an early tick only makes the wait a little longer.
  pumpMessagesUntil([this, until] { return !main_.handle() || GetTickCount64() >= until; });
  if (main_.handle()) KillTimer(main_.handle(), kRetryPauseTimer);
  return main_.handle() != nullptr;
}

}  // namespace korvalinde::win32
