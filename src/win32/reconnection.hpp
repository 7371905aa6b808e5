// A browser while the web application cannot be reached: WebView2's
// navigation events reported to the core's Reconnection, and its answers
// carried out: the offline page, retries at once, and retries on the one
// schedule of every window (Retries).
#pragma once
#include <windows.h>

#include <string>

#include "core/reconnection.hpp"
#include "win32/com.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

class ReconnectionWatch;

// The windows' one back-off, on the retry timer of a window that lasts as
// long as the program (the main window), whose kRetryTimer is due().
class Retries {
 public:
  void useTimerOf(HWND window) { window_ = window; }
  void waiting(ReconnectionWatch& watch);
  void reached(ReconnectionWatch& watch);
  void left(ReconnectionWatch& watch);
  void due();

 private:
  void timer();

  RetrySchedule<ReconnectionWatch> schedule_;
  HWND window_ = nullptr;
};

class ReconnectionWatch {
 public:
  ReconnectionWatch() = default;
  ~ReconnectionWatch() { stop(); }
  ReconnectionWatch(const ReconnectionWatch&) = delete;
  ReconnectionWatch& operator=(const ReconnectionWatch&) = delete;

  // Watches `webView`'s top-level navigations, the window's retries on
  // `retries`' schedule; false when WebView2 refused.
  bool start(ICoreWebView2& webView, HWND window, Retries& retries);
  // Before the browser closes: no handler of this object runs afterwards.
  void stop();

  void retry(Reconnection::Trigger trigger);

 private:
  void starting(ICoreWebView2NavigationStartingEventArgs& args);
  void completed(ICoreWebView2NavigationCompletedEventArgs& args);
  void showOfflinePage();

  ComPtr<ICoreWebView2> webView_;
  HWND window_ = nullptr;
  Retries* retries_ = nullptr;
  bool retrying_ = false;  // a retry's navigation has not completed yet
  EventRegistrationToken startingToken_{};
  EventRegistrationToken completedToken_{};
  Reconnection reconnection_;
  // The last navigation that started: its id and address.
  UINT64 navigationId_ = 0;
  std::string navigationAddress_;
};

}  // namespace korvalinde::win32
