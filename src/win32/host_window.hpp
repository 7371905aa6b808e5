// One top-level window of the program (the main window, or one a page
// opened) with the browser it hosts: the window class, icon, placement and
// window procedure. It is the window of the set of windows
// (core/window_set.hpp); what its closing or a crash means is the set's to say.
#pragma once
#include <windows.h>

#include <optional>

#include "core/hang.hpp"
#include "core/shell.hpp"
#include "win32/browser_host.hpp"
#include "win32/full_screen.hpp"
#include "win32/question.hpp"

namespace korvalinde::win32 {

class HostWindow;

class HostWindowOwner : public HostEvents {
 public:
  // The user asks to close `window` (its close button, Alt+F4, the task bar).
  virtual void userClosed(HostWindow& window) = 0;
  // The page of `window` called window.close().
  virtual void pageClosed(HostWindow& window) = 0;
  // `window` is being destroyed (by the user, a page or the program); its
  // browser still exists and its handle is still valid. The window object
  // must outlive this call.
  virtual void windowDestroyed(HostWindow& window) = 0;
  // The window's browser reported a failed process; from the message loop.
  virtual void browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) = 0;
  // recover() after the browser process exited, with every browser of the
  // environment: only the owner of the environment can make them again.
  virtual void browserProcessExited(HostWindow& window) = 0;
  // The page of `window` may be showing its leave-page question (`up`), or
  // the user has answered it.
  virtual void leaveQuestion(HostWindow& window, bool up) = 0;
  // The question about `window`'s page not answering came up (shown) or went.
  virtual void hangQuestion(HostWindow& window, bool shown) = 0;
  // The user answered the question about running downloads (in the main window).
  virtual void downloadsAnswered(bool stop) = 0;
  // The windows' retry timer ran out (on the main window).
  virtual void retriesDue() = 0;

 protected:
  ~HostWindowOwner() = default;
};

// The size of a page's area, as window.open asks it: in CSS pixels.
struct PageArea {
  unsigned width = 0;
  unsigned height = 0;
};

class HostWindow {
 public:
  // Shows the window; handle() is null when it could not be made. With a
  // page's area, the window is sized for it at its monitor's scale; with an
  // opener, it opens over that window, cascaded.
  HostWindow(const WindowOptions& options, Bridge& bridge, HostWindowOwner& owner,
             std::optional<PageArea> pageArea = std::nullopt, HWND opener = nullptr);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND handle() const { return window_; }
  bool isOpen() const { return window_ != nullptr; }
  BrowserHost& host() { return host_; }
  const BrowserHost& host() const { return host_; }

  // Moves the keyboard focus into the browser if the window has it and is
  // not minimised.
  void takeFocus();
  // Bounds, visibility and focus for a browser that has just been created.
  void fitBrowser();
  // Destroys the window, then closes its browser; no effect once gone.
  void destroy();
  // Asks the page whether the window may close, the window brought forward
  // first; it is destroyed once the page agreed. False when there is no page
  // that could answer (none yet, or one that does not answer at all): the
  // window may close at once.
  bool askToClose();
  // The browser reports the page hung (again).
  void pageUnresponsive();
  // Restored if minimised, raised and given the keyboard, as far as Windows
  // lets a program take the foreground.
  void bringForward();
  // The user is in it: it is the foreground window.
  bool isActive() const;
  // After its page's process died; `code` is the COREWEBVIEW2_PROCESS_FAILED_KIND.
  void recover(long code);

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void hangAnswered(Answer answer);
  void checkHang();
  void pageAnswers();
  void hideHangQuestion();
  void userPressed();
  void fitPageArea(const PageArea& area, HWND opener);

  HostWindowOwner& owner_;
  BrowserHost host_;
  HWND window_ = nullptr;
  bool keepFocus_ = false;
  bool minimised_ = false;
  bool leaveQuestion_ = false;  // the page may be asking whether to leave it
  HangWatch hang_;
  Question question_;  // about a page that does not answer
  FullScreen fullScreen_;
};

}  // namespace korvalinde::win32
