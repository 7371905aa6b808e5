// The GTK window shell. Start reading at GtkShell::create.
#include "gtk_shell.hpp"

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge.hpp"
#include "opener.hpp"
#include "placement.hpp"
#include "window_icons.hpp"

namespace korvalinde {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The page posts bridge messages to this script message handler.
constexpr const char* kMessageHandler = "korvalinde";
constexpr const char* kMessageSignal = "script-message-received::korvalinde";
// Taken at document start, before the page's scripts could replace it.
constexpr std::string_view kSendExpression =
    "(function (h) { return function (m) { h.postMessage(m); }; })"
    "(window.webkit.messageHandlers.korvalinde)";

// Website data, cache and cookies all inside the profile folder, so that a
// login survives a restart and nothing lands in the user's other folders.
GObjectPtr<WebKitWebContext> profileContext(const std::string& profileFolder) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::absolute(profileFolder, error);
  const std::string data = base.string();
  const std::string cache = (base / "cache").string();
  const std::string cookies = (base / "cookies.sqlite").string();

  GObjectPtr<WebKitWebsiteDataManager> manager{WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory",
      cache.c_str(), nullptr))};
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return GObjectPtr<WebKitWebContext>{webkit_web_context_new_with_website_data_manager(manager.get())};
}

// Centres the window where the display lets a program place it (X11); on
// Wayland the compositor decides.
void centreOnPrimaryScreen(GtkWindow* window, unsigned width, unsigned height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle screen;
  gdk_monitor_get_geometry(monitor, &screen);
  const Point origin =
      centredOrigin(screen.width, screen.height, static_cast<int>(width), static_cast<int>(height));
  gtk_window_move(window, screen.x + origin.x, screen.y + origin.y);
}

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

// Another client may destroy the window (xdotool windowclose does); requests
// still in flight for it then fail, and GDK's default answer to an X error is
// to end the process. The window's destruction is handled as a close instead.
GdkDisplay* ignoreXErrors(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  if (!GDK_IS_X11_DISPLAY(display)) return nullptr;
  gdk_x11_display_error_trap_push(display);
  return display;
}

class GtkView final : public View {
 public:
  GtkView(const WindowOptions& options, SystemServices& system)
      : system_(system),
        context_(profileContext(options.userDataFolder)),
        content_(webkit_user_content_manager_new()),
        bridge_(std::string{kSendExpression}),
        loop_(g_main_loop_new(nullptr, FALSE)) {
    g_signal_connect(content_.get(), kMessageSignal, G_CALLBACK(onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content_.get(), kMessageHandler);

    GObjectPtr<WebKitSettings> settings{webkit_settings_new()};
    webkit_settings_set_enable_developer_extras(settings.get(), options.developerMode);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
    setWindowIcons(GTK_WINDOW(window_));  // the one icon there is, whatever the resource id
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(options.width),
                                static_cast<int>(options.height));
    if (options.centre) centreOnPrimaryScreen(GTK_WINDOW(window_), options.width, options.height);
    g_signal_connect(window_, "destroy", G_CALLBACK(onWindowDestroyed), this);

    webView_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                            "user-content-manager", content_.get(), "settings",
                                            settings.get(), nullptr));
    if (!options.developerMode) g_signal_connect(webView_, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    g_signal_connect(webView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_));
    ignoreXErrors_ = ignoreXErrors(window_);
    gtk_widget_show_all(window_);
    if (options.keepFocus) gtk_widget_grab_focus(GTK_WIDGET(webView_));
  }

  ~GtkView() override {
    destroy();
    if (ignoreXErrors_) gdk_x11_display_error_trap_pop_ignored(ignoreXErrors_);
    if (idle_ != 0) g_source_remove(idle_);
    g_signal_handlers_disconnect_by_data(content_.get(), this);
  }

  GtkView(const GtkView&) = delete;
  GtkView& operator=(const GtkView&) = delete;

  bool bind(std::string_view name, StringFunction function) override {
    addScript(bridge_.bind(name, std::move(function)));
    return true;
  }

  void addScript(std::string_view script) override {
    const std::string source{script};
    WebKitUserScript* userScript =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.get(), userScript);
    webkit_user_script_unref(userScript);
  }

  void navigate(std::string_view address) override {
    if (webView_) webkit_web_view_load_uri(webView_, std::string{address}.c_str());
  }

  void run() override {
    if (window_) g_main_loop_run(loop_.get());
  }

  void destroy() override {
    if (window_) gtk_widget_destroy(window_);
  }

 private:
  struct LoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
  };

  static void onWindowDestroyed(GtkWidget*, gpointer self) {
    auto* view = static_cast<GtkView*>(self);
    view->window_ = nullptr;
    view->webView_ = nullptr;
    g_main_loop_quit(view->loop_.get());
  }

  // Returning TRUE keeps WebKit's own menu shut; the page's contextmenu
  // listeners have already run by the time WebKit asks.
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer) {
    return TRUE;
  }

  // WebKit cannot show a mailto: address and would replace the application
  // with an error page; the desktop's mail program takes it, as it would from
  // any browser. Only when the user asked for it, so a page cannot keep
  // opening mail windows on its own.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !g_str_has_prefix(uri, "mailto:")) return FALSE;
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action)) openExternal(uri, static_cast<GtkView*>(self)->system_);
    return TRUE;
  }

  // Bound functions run later from the main loop, not inside WebKit's signal.
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    g_autofree char* text = jsc_value_to_string(value);
    auto* view = static_cast<GtkView*>(self);
    view->inbox_.emplace_back(text);
    if (view->idle_ == 0) view->idle_ = g_idle_add(onIdle, view);
  }

  static gboolean onIdle(gpointer self) {
    auto* view = static_cast<GtkView*>(self);
    view->idle_ = 0;
    while (!view->inbox_.empty()) {
      const std::string message = std::move(view->inbox_.front());
      view->inbox_.pop_front();
      view->answer(message);
    }
    return G_SOURCE_REMOVE;
  }

  void answer(const std::string& message) {
    const std::optional<std::string> settle = bridge_.handle(message);
    if (!settle || !webView_) return;
    webkit_web_view_evaluate_javascript(webView_, settle->c_str(), static_cast<gssize>(settle->size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  SystemServices& system_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  Bridge bridge_;
  std::unique_ptr<GMainLoop, LoopUnref> loop_;
  GdkDisplay* ignoreXErrors_ = nullptr;
  GtkWidget* window_ = nullptr;         // owned by GTK until destroyed
  WebKitWebView* webView_ = nullptr;    // owned by the window
  std::deque<std::string> inbox_;
  guint idle_ = 0;
};

}  // namespace

std::unique_ptr<View> GtkShell::create(const WindowOptions& options) {
  g_set_prgname("korvalinde");
  // No argv: GTK must not read the command line either.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkView>(options, system_);
}

}  // namespace korvalinde
