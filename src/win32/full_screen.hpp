// A page's element in full screen: the runtime fills only the browser's
// bounds, so the window itself covers its monitor without a frame, and
// comes back to its size, place and state (maximised too) when the page
// leaves full screen.
#pragma once
#include <windows.h>

namespace korvalinde::win32 {

class FullScreen {
 public:
  // Covers the monitor `window` is on, or gives the window back what it
  // had; nothing when it already is so.
  void set(HWND window, bool on);
  bool on() const { return on_; }
  // The monitor under a full-screen window again, once it moved to another
  // or changed its scale.
  void cover(HWND window);

 private:
  WINDOWPLACEMENT placement_{};
  bool on_ = false;
};

}  // namespace korvalinde::win32
