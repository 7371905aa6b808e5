// Pages' permission requests on WebKitGTK, answered as WebView2 answers them
// by default: the user is asked, and the answer kept per origin in the
// profile folder; notifications are shown by the desktop.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "core/permissions.hpp"
#include "gtk/owners.hpp"

namespace korvalinde::gtk {

class PagePermissions {
 public:
  // The question about `view`'s request is about to be shown, or was answered.
  using Asking = std::function<void(WebKitWebView* view, bool shown)>;

  // `context` is the profile's.
  PagePermissions(WebKitWebContext* context, const std::string& profileFolder, Asking asking);
  PagePermissions(const PagePermissions&) = delete;
  PagePermissions& operator=(const PagePermissions&) = delete;

  // Answers `view`'s requests; its notifications bring its window forward when clicked.
  void watch(WebKitWebView* view);

  // The user's answer to a question put by ask() about `view`'s request;
  // nothing when the dialog was closed without a choice.
  void answered(WebKitWebView* view, const std::string& origin, const Permissions& asked, std::optional<bool> allowed);

 private:
  static void onInitializeNotifications(WebKitWebContext* context, gpointer self);
  static gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  void ask(WebKitWebView* view, WebKitPermissionRequest* request, const std::string& origin, const Permissions& asked);

  Asking asking_;
  std::string file_;
  PermissionAnswers answers_;
  SignalConnection initializeNotifications_;
};

}  // namespace korvalinde::gtk
