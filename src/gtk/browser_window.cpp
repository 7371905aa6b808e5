#include "browser_window.hpp"

#include "opener.hpp"
#include "window_icons.hpp"

namespace korvalinde {
namespace {

// The program's mark at every size it comes in; the desktop picks one.
void setWindowIcons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const PngImage png : windowIconPngs()) {
    GObjectPtr<GdkPixbufLoader> loader{gdk_pixbuf_loader_new_with_type("png", nullptr)};
    if (!loader) return;
    const bool loaded = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf) icons = g_list_append(icons, g_object_ref(pixbuf));
  }
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

WebKitWebView* newWebView(const ViewSetup& setup, ViewOrigin origin) {
  gpointer view = g_object_new(WEBKIT_TYPE_WEB_VIEW, origin.property, origin.object, "user-content-manager",
                               setup.content, "settings", setup.settings, nullptr);
  return WEBKIT_WEB_VIEW(g_object_ref_sink(view));
}

// Returning TRUE keeps WebKit's own menu shut; the page's contextmenu
// listeners have already run by the time WebKit asks.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

}  // namespace

BrowserWindow::BrowserWindow(WindowOwner& owner, const ViewSetup& setup, ViewOrigin origin)
    : owner_(owner), view_(newWebView(setup, origin)), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  gtk_window_set_title(window(), setup.title.c_str());
  setWindowIcons(window());  // the one icon there is, whatever the resource id
  g_signal_connect(window_, "destroy", G_CALLBACK(onWindowDestroyed), this);

  if (!setup.developerMode) g_signal_connect(view(), "context-menu", G_CALLBACK(onContextMenu), nullptr);
  g_signal_connect(view(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view(), "create", G_CALLBACK(onCreate), this);
  g_signal_connect(view(), "close", G_CALLBACK(onClose), this);
  g_signal_connect(view(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view()));
}

BrowserWindow::~BrowserWindow() {
  g_signal_handlers_disconnect_by_data(view(), this);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

void BrowserWindow::navigate(std::string_view address) {
  if (window_) webkit_web_view_load_uri(view(), std::string{address}.c_str());
}

void BrowserWindow::evaluate(const std::string& script) {
  if (!window_) return;
  webkit_web_view_evaluate_javascript(view(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void BrowserWindow::show(bool keepFocus) {
  gtk_widget_show_all(window_);
  if (keepFocus) gtk_widget_grab_focus(GTK_WIDGET(view()));
}

void BrowserWindow::destroy() {
  if (window_) gtk_widget_destroy(window_);
}

void BrowserWindow::onWindowDestroyed(GtkWidget*, gpointer self) {
  auto* window = static_cast<BrowserWindow*>(self);
  window->window_ = nullptr;
  window->owner_.destroyed(*window);  // last: the owner may delete the window
}

// WebKit cannot show a mailto: address and would replace the application
// with an error page; the desktop's mail program takes it, as it would from
// any browser. Only when the user asked for it, so a page cannot keep
// opening mail windows on its own.
gboolean BrowserWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || !g_str_has_prefix(uri, "mailto:")) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (webkit_navigation_action_is_user_gesture(action)) {
    static_cast<BrowserWindow*>(self)->owner_.pages().open(uri);
  }
  return TRUE;
}

// The link-routing script has already sent other origins to the desktop's
// browser, so what arrives here stays in the program. Without a view WebKit
// would drop the request silently.
GtkWidget* BrowserWindow::onCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer self) {
  WebKitWebView* popup = static_cast<BrowserWindow*>(self)->owner_.openPopup(view);
  return popup ? GTK_WIDGET(popup) : nullptr;
}

// window.close() from the page; WebKit asks only for windows a script opened.
void BrowserWindow::onClose(WebKitWebView*, gpointer self) { static_cast<BrowserWindow*>(self)->destroy(); }

// Only the program itself could end the process on purpose, and it never does.
void BrowserWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    auto* window = static_cast<BrowserWindow*>(self);
    window->owner_.webProcessTerminated(*window, reason);
  }
}

}  // namespace korvalinde
