// A window while the web application cannot be reached: WebKit's load
// failures (as the window hands them on), the window's activation and GIO's
// network monitor, reported to the core's Reconnection, and its answers
// carried out. Every window has one; all follow one retry schedule.
#pragma once
#include <optional>

#include <gio/gio.h>

#include "core/reconnection.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {

class ReconnectionWatch;

// The windows' one back-off (the core's RetrySchedule) and its one timer.
class SharedRetries {
 public:
  SharedRetries() = default;
  SharedRetries(const SharedRetries&) = delete;
  SharedRetries& operator=(const SharedRetries&) = delete;

  // `watch`'s window shows the offline page: it retries with the others.
  void waiting(ReconnectionWatch* watch);
  // `watch`'s window loaded the application again: the others retry now.
  void reached(ReconnectionWatch* watch);
  // `watch` no longer waits (another failure, or it goes).
  void left(ReconnectionWatch* watch);

 private:
  static gboolean onDue(gpointer self);
  void start();

  RetrySchedule<ReconnectionWatch> schedule_;
  SourceId timer_;
};

// `window` and `retries` outlive the watch.
class ReconnectionWatch final : private NavigationListener {
 public:
  ReconnectionWatch(WebViewWindow& window, SharedRetries& retries);
  ~ReconnectionWatch();

  ReconnectionWatch(const ReconnectionWatch&) = delete;
  ReconnectionWatch& operator=(const ReconnectionWatch&) = delete;

  const WebViewWindow& window() const { return window_; }
  // Loads the address that failed again, if the window still waits on it.
  void retry(Reconnection::Trigger trigger);

 private:
  void loadCommitted() override;
  bool loadFailed(const char* address, const GError* error) override;
  bool navigationAsked(WebKitPolicyDecision* decision, const char* address) override;
  static void onActiveChanged(GObject* window, GParamSpec*, gpointer self);
  static void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self);

  void showOfflinePage();

  WebViewWindow& window_;
  SharedRetries& retries_;
  Reconnection reconnection_;
  bool activatedBefore_ = false;  // the first activation is the window coming up
  SignalConnection activeChanged_;
  std::optional<SignalConnection> networkChanged_;  // GIO's monitor, watched from the first failure on
};

}  // namespace korvalinde::gtk
