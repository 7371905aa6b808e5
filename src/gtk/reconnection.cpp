#include "gtk/reconnection.hpp"

#include <string>
#include <utility>

#include "core/constants.hpp"
#include "core/scripts.hpp"

namespace korvalinde::gtk {
namespace {

// WebKitGTK reports libsoup's and GIO's own errors for the network.
NavigationError navigationError(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
        return NavigationError::cannotConnect;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return NavigationError::hostNameNotResolved;
      case G_IO_ERROR_HOST_UNREACHABLE:
        return NavigationError::serverUnreachable;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_NOT_CONNECTED:
        return NavigationError::disconnected;
      case G_IO_ERROR_TIMED_OUT:
        return NavigationError::timedOut;
      case G_IO_ERROR_PARTIAL_INPUT:  // the server closed the connection before it answered
        return NavigationError::connectionAborted;
      case G_IO_ERROR_CONNECTION_CLOSED:
        return NavigationError::connectionReset;
      case G_IO_ERROR_CANCELLED:
        return NavigationError::cancelled;
      default:
        return NavigationError::other;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) {
    return error->code == G_RESOLVER_ERROR_INTERNAL ? NavigationError::other : NavigationError::hostNameNotResolved;
  }
  if (error->domain == G_TLS_ERROR) return NavigationError::certificate;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return NavigationError::cancelled;
  }
  return NavigationError::other;
}

}  // namespace

ConnectionWatch::ConnectionWatch(WebViewWindow& window) : window_(window) {
  g_signal_connect(window_.view(), "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(window_.view(), "load-failed", G_CALLBACK(onLoadFailed), this);
  g_signal_connect(window_.view(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(window_.window(), "notify::is-active", G_CALLBACK(onActiveChanged), this);
}

ConnectionWatch::~ConnectionWatch() {
  stopTimer();
  if (monitor_) g_signal_handlers_disconnect_by_data(monitor_, this);
  g_signal_handlers_disconnect_by_data(window_.view(), this);
  if (window_.open()) g_signal_handlers_disconnect_by_data(window_.window(), this);
}

// A document that commits has loaded, whatever becomes of the rest of its
// load; a failed navigation never commits.
void ConnectionWatch::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* reconnection = static_cast<ConnectionWatch*>(self);
  reconnection->reconnection_.completed();
  if (!reconnection->reconnection_.waiting()) reconnection->stopTimer();
}

gboolean ConnectionWatch::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* address, GError* error, gpointer self) {
  auto* reconnection = static_cast<ConnectionWatch*>(self);
  if (!address || !reconnection->reconnection_.failed(address, navigationError(error))) {
    if (!reconnection->reconnection_.waiting()) reconnection->stopTimer();
    return FALSE;  // WebKit's own page, or nothing for a cancelled load
  }
  reconnection->showOfflinePage();
  return TRUE;
}

// The offline page's button. Also harmless from any other page: without a
// retry waiting, it does nothing.
gboolean ConnectionWatch::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || uri != kRetryAddress) return FALSE;
  webkit_policy_decision_ignore(decision);
  static_cast<ConnectionWatch*>(self)->retry(Reconnection::Trigger::now);
  return TRUE;
}

// The user coming back to the window, not its first activation: the window
// comes up while the first navigation is already under way, and may be
// activated only after that navigation has failed.
void ConnectionWatch::onActiveChanged(GObject* window, GParamSpec*, gpointer self) {
  auto* reconnection = static_cast<ConnectionWatch*>(self);
  if (!gtk_window_is_active(GTK_WINDOW(window))) return;
  if (!std::exchange(reconnection->activatedBefore_, true)) return;
  reconnection->retry(Reconnection::Trigger::now);
}

void ConnectionWatch::onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self) {
  if (available) static_cast<ConnectionWatch*>(self)->retry(Reconnection::Trigger::now);
}

gboolean ConnectionWatch::onRetryDue(gpointer self) {
  auto* reconnection = static_cast<ConnectionWatch*>(self);
  reconnection->timer_ = 0;
  reconnection->retry(Reconnection::Trigger::scheduled);
  return G_SOURCE_REMOVE;
}

// No base address: the page has an origin of its own, not the application's.
void ConnectionWatch::showOfflinePage() {
  const std::string page{kOfflinePage};
  webkit_web_view_load_alternate_html(window_.view(), page.c_str(), "about:blank", nullptr);
  stopTimer();
  timer_ = g_timeout_add(static_cast<guint>(reconnection_.delay().count()), onRetryDue, this);
  if (!monitor_) {
    monitor_ = g_network_monitor_get_default();
    g_signal_connect(monitor_, "network-changed", G_CALLBACK(onNetworkChanged), this);
  }
}

void ConnectionWatch::retry(Reconnection::Trigger trigger) {
  const std::optional<std::string> address = reconnection_.retry(trigger);
  if (!address) return;
  stopTimer();  // the next failure starts it again
  window_.navigate(*address);
}

void ConnectionWatch::stopTimer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

}  // namespace korvalinde::gtk
