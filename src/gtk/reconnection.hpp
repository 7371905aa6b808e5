// The main window while the web application cannot be reached: WebKit's
// load failures (as the window hands them on), the window's activation and
// GIO's network monitor, reported to the core's Reconnection, and its
// answers carried out.
#pragma once
#include <optional>

#include <gio/gio.h>

#include "core/reconnection.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {

// `window` outlives the watch.
class ReconnectionWatch final : private NavigationListener {
 public:
  explicit ReconnectionWatch(WebViewWindow& window);
  ~ReconnectionWatch();

  ReconnectionWatch(const ReconnectionWatch&) = delete;
  ReconnectionWatch& operator=(const ReconnectionWatch&) = delete;

 private:
  void loadCommitted() override;
  bool loadFailed(const char* address, const GError* error) override;
  bool navigationAsked(WebKitPolicyDecision* decision, const char* address) override;
  static void onActiveChanged(GObject* window, GParamSpec*, gpointer self);
  static void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean onRetryDue(gpointer self);

  void showOfflinePage();
  void retry(Reconnection::Trigger trigger);

  WebViewWindow& window_;
  Reconnection reconnection_;
  SourceId timer_;
  bool activatedBefore_ = false;  // the first activation is the window coming up
  SignalConnection activeChanged_;
  std::optional<SignalConnection> networkChanged_;  // GIO's monitor, watched from the first failure on
};

}  // namespace korvalinde::gtk
