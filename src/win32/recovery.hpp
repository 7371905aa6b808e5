// Bringing the browsers back after their process failed: what each kind of
// failure means for the program, the reports of one crash counted once, and
// the main browser started again after the browser process died, tried
// again after a pause while the dying process still holds the profile.
#pragma once
#include <windows.h>

#include <chrono>
#include <string_view>

#include "core/recovery.hpp"
#include "win32/host_window.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

// A step of making a browser that the runtime failed, and how.
struct StepFailure {
  std::string_view text;  // kEnvironmentFailedText or kControllerFailedText
  HRESULT result;
};

// What bringing the browser back asks of the shell that made it.
class RecoveryOwner {
 public:
  // The browser process is gone with every browser it had: the popups close
  // (their pages' state died with it), and so does the main window's browser.
  virtual void closeBrowsers() = 0;
  // A new environment, then the main browser from it, from the same profile;
  // succeeds also when the main window closed meanwhile.
  virtual StepFailure startBrowserAgain() = 0;
  // The new main browser set up as the first one was, back on the application.
  virtual void resumeMainBrowser() = 0;

 protected:
  ~RecoveryOwner() = default;
};

class Recovery {
 public:
  // Recovers `main`'s browser (and posts there); both outlive the recovery.
  Recovery(HostWindow& main, RecoveryOwner& owner) : main_(main), owner_(owner) {}
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  // `window`'s browser reported a failed process; from the window's message,
  // never from inside WebView2's event.
  void browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // On kRecoverBrowser, which a browser process exit posts to the main window.
  void recoverBrowser();

 private:
  void countFailure(const HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void browserProcessExited(HostWindow& window);
  bool pauseWhileOpen(std::chrono::milliseconds pause);

  HostWindow& main_;
  RecoveryOwner& owner_;
  RecoveryLimit limit_;
  bool posted_ = false;  // a kRecoverBrowser is on its way
};

}  // namespace korvalinde::win32
