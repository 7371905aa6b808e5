#include "gtk/reconnection.hpp"

#include <string>
#include <utility>
#include <vector>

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

void SharedRetries::waiting(ReconnectionWatch* watch) {
  if (schedule_.waiting(watch)) start();
}

void SharedRetries::reached(ReconnectionWatch* watch) {
  for (ReconnectionWatch* other : schedule_.reached(watch)) other->retry(Reconnection::Trigger::now);
  if (!schedule_.running()) timer_.reset();
}

void SharedRetries::left(ReconnectionWatch* watch) {
  schedule_.left(watch);
  if (!schedule_.running()) timer_.reset();
}

void SharedRetries::start() { timer_.reset(g_timeout_add(static_cast<guint>(schedule_.delay().count()), onDue, this)); }

// The next round is timed from this one, whatever each retry takes.
gboolean SharedRetries::onDue(gpointer self) {
  auto* retries = static_cast<SharedRetries*>(self);
  retries->timer_.release();
  const std::vector<ReconnectionWatch*> due = retries->schedule_.due();
  retries->start();
  for (ReconnectionWatch* watch : due) watch->retry(Reconnection::Trigger::scheduled);
  return G_SOURCE_REMOVE;
}

ReconnectionWatch::ReconnectionWatch(WebViewWindow& window, SharedRetries& retries)
    : window_(window),
      retries_(retries),
      activeChanged_(window_.window(), "notify::is-active", G_CALLBACK(onActiveChanged), this) {
  window_.listen(this);
}

ReconnectionWatch::~ReconnectionWatch() {
  retries_.left(this);
  window_.listen(nullptr);
}

// A failed navigation never commits.
void ReconnectionWatch::loadCommitted() {
  const bool waited = reconnection_.waiting();
  reconnection_.completed();
  if (waited && !reconnection_.waiting()) retries_.reached(this);
}

bool ReconnectionWatch::loadFailed(const char* address, const GError* error) {
  if (!address || !reconnection_.failed(address, navigationError(error))) {
    if (!reconnection_.waiting()) retries_.left(this);
    return false;  // WebKit's own page, or nothing for a cancelled load
  }
  showOfflinePage();
  return true;
}

// The offline page's button. Also harmless from any other page: without a
// retry waiting, it does nothing.
bool ReconnectionWatch::navigationAsked(WebKitPolicyDecision* decision, const char* address) {
  if (!address || address != kRetryAddress) return false;
  webkit_policy_decision_ignore(decision);
  retry(Reconnection::Trigger::now);
  return true;
}

// The user coming back to the window, not its first activation: the window
// comes up while the first navigation is already under way, and may be
// activated only after that navigation has failed.
void ReconnectionWatch::onActiveChanged(GObject* window, GParamSpec*, gpointer self) {
  auto* reconnection = static_cast<ReconnectionWatch*>(self);
  if (!gtk_window_is_active(GTK_WINDOW(window))) return;
  if (!std::exchange(reconnection->activatedBefore_, true)) return;
  reconnection->retry(Reconnection::Trigger::now);
}

void ReconnectionWatch::onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self) {
  if (available) static_cast<ReconnectionWatch*>(self)->retry(Reconnection::Trigger::now);
}

// No base address: the page has an origin of its own, not the application's.
void ReconnectionWatch::showOfflinePage() {
  const std::string page{kOfflinePage};
  webkit_web_view_load_alternate_html(window_.view(), page.c_str(), "about:blank", nullptr);
  retries_.waiting(this);
  if (!networkChanged_) {
    networkChanged_.emplace(g_network_monitor_get_default(), "network-changed", G_CALLBACK(onNetworkChanged), this);
  }
}

void ReconnectionWatch::retry(Reconnection::Trigger trigger) {
  const std::optional<std::string> address = reconnection_.retry(trigger);
  if (address) window_.navigate(*address);
}

}  // namespace korvalinde::gtk
