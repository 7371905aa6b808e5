// The main browser while the web application cannot be reached: WebView2's
// navigation events reported to the core's Reconnection, and its answers
// carried out: the offline page, the retry timer, retries at once.
#pragma once
#include <windows.h>

#include <string>

#include "core/reconnection.hpp"
#include "win32/com.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

class ReconnectionWatch {
 public:
  ReconnectionWatch() = default;
  ~ReconnectionWatch() { stop(); }
  ReconnectionWatch(const ReconnectionWatch&) = delete;
  ReconnectionWatch& operator=(const ReconnectionWatch&) = delete;

  // Watches `webView`'s top-level navigations; false when WebView2 refused.
  bool start(ICoreWebView2& webView, HWND window);
  // Before the browser closes: no handler of this object runs afterwards.
  void stop();

  void retryDue() { retry(Reconnection::Trigger::scheduled); }
  void retryNow() { retry(Reconnection::Trigger::now); }

 private:
  void starting(ICoreWebView2NavigationStartingEventArgs& args);
  void completed(ICoreWebView2NavigationCompletedEventArgs& args);
  void showOfflinePage();
  void retry(Reconnection::Trigger trigger);

  ComPtr<ICoreWebView2> webView_;
  HWND window_ = nullptr;
  EventRegistrationToken startingToken_{};
  EventRegistrationToken completedToken_{};
  Reconnection reconnection_;
  // The last navigation that started: its id and address.
  UINT64 navigationId_ = 0;
  std::string navigationAddress_;
};

}  // namespace korvalinde::win32
