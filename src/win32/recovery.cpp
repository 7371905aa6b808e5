// Start reading at WebView2View::browserFailed: what each kind of failed
// process means for the program, how the reports of one crash count once,
// and bringing the browser back after its process died, tried again after a
// pause while the dying process still holds the profile.
#include <windows.h>

#include "core/constants.hpp"
#include "win32/async_wait.hpp"
#include "win32/webview2_view.hpp"

namespace korvalinde::win32 {

// From the window's message, never from inside WebView2's event.
void WebView2View::browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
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
void WebView2View::countFailure(const HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (!recoveries_.allowReport(&window)) failLate(kProcessFailedText, static_cast<HRESULT>(kind));
}

void WebView2View::browserProcessExited(HostWindow& window) {
  // Every browser of the environment reports the same exit; the first one
  // counts, the others are closed or recovered by the time theirs arrives.
  if (recoveryPosted_ || !window.host().browserExited()) return;
  countFailure(window, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  // From the main window's own message, never from inside a popup's, which
  // the recovery closes.
  recoveryPosted_ = main_.handle() && PostMessageW(main_.handle(), kRecoverBrowser, 0, 0);
}

// The browser process is gone with every browser it had. Popups close (their
// pages' state died with it); the main window gets a new environment and
// browser from the same profile, set up as before, back on the application.
void WebView2View::recoverBrowser() {
  recoveryPosted_ = false;
  closePopups();
  main_.host().close();
  for (std::size_t attempt = 0;; ++attempt) {
    const StepFailure failure = startBrowserAgain();
    if (SUCCEEDED(failure.result)) break;
    // Another instance uses the profile with other options: no pause mends that.
    const bool lasting = failure.result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (lasting || attempt == kBrowserRetryPauses.size()) failLate(failure.text, failure.result);
    if (!pauseWhileOpen(kBrowserRetryPauses[attempt])) return;
  }
  if (!main_.host().created()) return;  // closed meanwhile: the program ends as usual
  setUpBrowser(main_, WindowRole::main);
  waitForScripts();
  main_.host().navigate(address_);
}

// A new environment, then the main browser from it; a failed controller
// wants a new environment too (CreateCoreWebView2Controller's remarks).
// Succeeds also when the main window closed meanwhile.
WebView2View::StepFailure WebView2View::startBrowserAgain() {
  environment_.Reset();
  bool refusedAtOnce = false;
  HRESULT result = createEnvironment(refusedAtOnce);
  if (FAILED(result)) return {kEnvironmentFailedText, result};
  result = createMainBrowser();
  if (FAILED(result) && main_.handle()) return {kControllerFailedText, result};
  return {{}, S_OK};
}

// False when the main window closed meanwhile. The timer only wakes the
// wait; its message goes to the window unanswered.
bool WebView2View::pauseWhileOpen(std::chrono::milliseconds pause) {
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
