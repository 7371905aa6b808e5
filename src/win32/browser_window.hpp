// One top-level window of the program (the main window, or one a page
// opened) with the browser it hosts: the window class, icon, placement and
// window procedure. What the window's closing means is its owner's to say.
#pragma once
#include <windows.h>

#include "browser_host.hpp"
#include "shell.hpp"

namespace korvalinde::win32 {

class BrowserWindow;

class WindowOwner {
 public:
  // `window` is being destroyed (by the user, a page or the program); its
  // browser still exists and its handle is still valid.
  virtual void windowDestroyed(BrowserWindow& window) = 0;

 protected:
  ~WindowOwner() = default;
};

class BrowserWindow {
 public:
  // Shows the window; handle() is null when it could not be made.
  BrowserWindow(const WindowOptions& options, Bridge& bridge, WindowOwner& owner);
  ~BrowserWindow() { destroy(); }
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  HWND handle() const { return window_; }
  BrowserHost& host() { return host_; }

  // Moves the keyboard focus into the browser if the window has it.
  void takeFocus();
  // Destroys the window, then closes its browser; no effect once gone.
  void destroy();

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  WindowOwner& owner_;
  BrowserHost host_;
  HWND window_ = nullptr;
  bool keepFocus_ = false;
};

}  // namespace korvalinde::win32
