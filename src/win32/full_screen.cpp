#include "win32/full_screen.hpp"

namespace korvalinde::win32 {
namespace {

constexpr LONG_PTR kFrame = WS_OVERLAPPEDWINDOW;

}  // namespace

// The whole monitor, task bar included, in the pixels of its own scale: a
// window that covers its monitor exactly is one Windows keeps above the
// task bar.
void FullScreen::cover(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!on_ || !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& area = monitor.rcMonitor;
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FullScreen::set(HWND window, bool on) {
  if (on == on_) return;
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (on) {
    placement_.length = sizeof placement_;
    // Without the old place the window could not come back to it: it stays as it is.
    if (!GetWindowPlacement(window, &placement_)) return;
    on_ = true;
    // Not maximised meanwhile either: the placement maximises it again after.
    SetWindowLongPtrW(window, GWL_STYLE, style & ~(kFrame | WS_MAXIMIZE));
    cover(window);
    return;
  }
  on_ = false;
  SetWindowLongPtrW(window, GWL_STYLE, style | kFrame);
  // Maximised again if it was, with its size before that kept for a restore.
  SetWindowPlacement(window, &placement_);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace korvalinde::win32
