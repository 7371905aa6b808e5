// The main window while the web application cannot be reached: WebKit's
// load failures, the window's activation and GIO's network monitor, reported
// to the core's ConnectionWatch, and its answers carried out.
#pragma once
#include <gio/gio.h>

#include "core/reconnect.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {

class ConnectionWatch {
 public:
  explicit ConnectionWatch(WebViewWindow& window);
  ~ConnectionWatch();

  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

 private:
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* address, GError* error, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void onActiveChanged(GObject* window, GParamSpec*, gpointer self);
  static void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean onRetryDue(gpointer self);

  void showOfflinePage();
  void retry(Reconnection::Trigger trigger);
  void stopTimer();

  WebViewWindow& window_;
  Reconnection reconnection_;
  guint timer_ = 0;
  GNetworkMonitor* monitor_ = nullptr;  // GIO's, watched from the first failure on
  bool activatedBefore_ = false;        // the first activation is the window coming up
};

}  // namespace korvalinde::gtk
