// The GTK window shell. Start reading at Shell::create.
#include "gtk/shell.hpp"

#include <filesystem>
#include <iostream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bridge.hpp"
#include "core/closing.hpp"
#include "core/constants.hpp"
#include "core/late_failure.hpp"
#include "core/recovery.hpp"
#include "gtk/accessibility_bridge.hpp"
#include "gtk/appearance.hpp"
#include "gtk/browser_keys.hpp"
#include "gtk/downloads.hpp"
#include "gtk/permissions.hpp"
#include "gtk/placement.hpp"
#include "gtk/reconnection.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {
namespace {

// Website data, cache and cookies all inside the profile folder, so that a
// login survives a restart and nothing lands in the user's other folders.
GObjectPtr<WebKitWebContext> profileContext(const std::string& profileFolder) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::absolute(profileFolder, error);
  const std::string data = base.string();
  const std::string cache = (base / "cache").string();
  const std::string cookies = (base / "cookies.sqlite").string();

  GObjectPtr<WebKitWebsiteDataManager> manager{
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                                               "base-cache-directory", cache.c_str(), nullptr))};
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return GObjectPtr<WebKitWebContext>{webkit_web_context_new_with_website_data_manager(manager.get())};
}

// One line, as GTK programs give it, naming the display that was tried.
void reportNoDisplay() {
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  const char* x11 = g_getenv("DISPLAY");
  const char* name = wayland && *wayland ? wayland : x11;
  std::cerr << kNoDisplayText;
  if (name && *name) std::cerr << ": " << name;
  std::cerr << '\n';
}

// The bridge's channel: a message goes to the view's script message handler,
// and the engine's reply to it carries the answers; a failed reply still
// tells the bridge the message is done. Taken at document start, before the
// page's scripts run.
std::string channelExpression() {
  return "function (receive) {"
         " var handler = window.webkit.messageHandlers." +
         std::string{kBridgeMessageHandler} +
         ", call = Function.prototype.call;"
         " var post = call.bind(handler.postMessage, handler), then = call.bind(Promise.prototype.then);"
         " return function (message) { then(post(message), receive, receive); };"
         "}";
}

// The main window and the windows its pages open. They share one web
// process, session, settings and bridge.
class WebKitSession final : public Session, private WebViewWindowOwner {
 public:
  WebKitSession(const WindowOptions& options, PageOpener& pages, AccessibilityBridge accessibility,
             SingleInstance& instance)
      : pages_(pages),
        instance_(instance),
        options_(options),
        accessibility_(accessibility),
        context_(profileContext(options.userDataFolder)),
        settings_(webkit_settings_new()),
        permissions_(context_.get(), options.userDataFolder),
        bridge_(channelExpression()),
        downloads_(context_.get(), [this](WebKitWebView* view, GtkMessageType type, const std::string& text) {
          tellAboutDownload(view, type, text);
        }) {
    webkit_settings_set_enable_developer_extras(settings_.get(), FALSE);

    main_ = newWindow({"web-context", context_.get()});
    GtkWindow* window = main_->window();
    placeMainWindow(window, options.width, options.height, options.centre);
    ignoreXErrors_.emplace(gtk_widget_get_display(GTK_WIDGET(window)));
    reconnection_ = std::make_unique<ConnectionWatch>(*main_);
    gtk_window_set_application(window, instance_.application());
    activate_.emplace(instance_.application(), "activate", G_CALLBACK(onActivate), this);
  }

  ~WebKitSession() override { destroy(); }

  WebKitSession(const WebKitSession&) = delete;
  WebKitSession& operator=(const WebKitSession&) = delete;

  bool bind(std::string_view name, StringFunction function) override {
    addScript(bridge_.bind(name, std::move(function)));
    return true;
  }

  void addScript(std::string_view script) override {
    scripts_.emplace_back(script);
    main_->addScript(scripts_.back());
    for (const std::unique_ptr<WebViewWindow>& popup : popups_) popup->addScript(scripts_.back());
  }

  // The first navigation starts WebKit's processes; showing the window first
  // would make them wait for the window's first drawing.
  void navigate(std::string_view address) override {
    main_->navigate(address);
    showMain();
  }

  void run() override {
    showMain();
    if (main_->open()) instance_.run();
  }

  void destroy() override { main_->destroy(); }

 private:
  void showMain() {
    if (shown_) return;
    shown_ = true;
    accessibility_.connect();  // the window it finds is still hidden
    main_->show(options_.keepFocus);
  }

  std::unique_ptr<WebViewWindow> newWindow(ViewOrigin origin) {
    WebViewWindowOwner& owner = *this;
    const ViewSetup setup{&scripts_, settings_.get(), options_.title};
    auto window = std::make_unique<WebViewWindow>(owner, setup, origin);
    nameAfterApplication(window->window());
    addBrowserKeys(window->view());
    permissions_.watch(window->view());
    return window;
  }

  PageOpener& pages() override { return pages_; }

  // A later start of the program: GtkApplication has taken its startup id
  // or activation token, with which the desktop lets the window come forward.
  static void onActivate(GApplication*, gpointer self) {
    auto* shell = static_cast<WebKitSession*>(self);
    if (shell->shown_ && shell->main_->open()) gtk_window_present(shell->main_->window());
  }

  // Related to the opener, as WebKit requires: the same web process, so the
  // page can script the window it opened. At the main window's size unless
  // the page asks for another; shown once WebKit knows which.
  WebKitWebView* openPopup(WebKitWebView* opener) override {
    std::unique_ptr<WebViewWindow> popup = newWindow({"related-view", opener});
    setPopupSize(popup->window(), static_cast<int>(options_.width), static_cast<int>(options_.height));
    g_signal_connect(popup->view(), "ready-to-show", G_CALLBACK(onReadyToShow), this);
    popups_.push_back(std::move(popup));
    return popups_.back()->view();
  }

  void closeRequested(WebViewWindow& window) override {
    if (pageMayClose(&window == main_.get() ? WindowRole::main : WindowRole::openedByPage)) window.destroy();
  }

  // Closing the main window asks every window's page, the popups first; a
  // popup alone asks only its own. A second close while a page still asks
  // asks again: it never closes the window at once.
  void closeAsked(WebViewWindow& window) override {
    std::vector<WebViewWindow*> open;
    for (const std::unique_ptr<WebViewWindow>& popup : popups_) {
      if (popup->open()) open.push_back(popup.get());
    }
    askToClose(closing_.userClosed(&window, main_.get(), std::move(open)));
  }

  static void askToClose(WebViewWindow* window) {
    if (window && !window->askToClose()) window->destroy();
  }

  static gboolean onAskNext(gpointer self) {
    auto* shell = static_cast<WebKitSession*>(self);
    shell->askNext_.release();
    askToClose(shell->closing_.asking());
    return G_SOURCE_REMOVE;
  }

  // Closing a window a page opened leaves the rest running; closing the main
  // window closes them all and ends the program.
  void destroyed(WebViewWindow& window) override {
    const bool askNext = closing_.closed(&window) != nullptr;
    if (&window == main_.get()) {
      closing_.begin({});
      popups_.clear();
      g_application_quit(G_APPLICATION(instance_.application()));
      return;
    }
    popups_.remove_if([&window](const std::unique_ptr<WebViewWindow>& popup) { return popup.get() == &window; });
    // The next page is asked from the main loop, not from inside this destruction.
    if (askNext && !askNext_) askNext_.reset(g_idle_add(onAskNext, this));
  }

  WebViewWindow* windowOf(WebKitWebView* view) {
    if (main_->view() == view) return main_.get();
    for (const std::unique_ptr<WebViewWindow>& popup : popups_) {
      if (popup->view() == view) return popup.get();
    }
    return nullptr;
  }

  // In the window the download came from (else the main one), and on the
  // desktop too when the user is elsewhere and the program can reach it.
  void tellAboutDownload(WebKitWebView* view, GtkMessageType type, const std::string& text) {
    WebViewWindow* window = windowOf(view);
    if (!window || !window->open()) window = main_.get();
    window->tell(type, text);
    GApplication* application = g_application_get_default();
    if (!application || !g_application_get_is_registered(application) || !window->open() ||
        gtk_window_is_active(window->window())) {
      return;
    }
    GObjectPtr<GNotification> notification{g_notification_new(std::string{kProductName}.c_str())};
    g_notification_set_body(notification.get(), text.c_str());
    g_application_send_notification(application, nullptr, notification.get());
  }

  // Every window of the shared web process reports its end; they count as
  // one failure, and one recovery brings them all back, from the main loop
  // once all have reported.
  void webProcessTerminated(WebViewWindow& window, WebKitWebProcessTerminationReason reason) override {
    crashed_.push_back(&window);
    crashReason_ = reason;
    if (!recovery_) recovery_.reset(g_idle_add(onRecover, this));
  }

  static gboolean onRecover(gpointer self) {
    auto* shell = static_cast<WebKitSession*>(self);
    shell->recovery_.release();
    std::vector<WebViewWindow*> crashed;
    crashed.swap(shell->crashed_);
    for (const WebViewWindow* window : crashed) {
      if (!shell->recoveries_.allowReport(window)) endWithLateFailure(kProcessFailedText, shell->crashReason_);
    }
    for (WebViewWindow* window : crashed) {
      if (shell->isOpen(window)) webkit_web_view_reload(window->view());
    }
    return G_SOURCE_REMOVE;
  }

  bool isOpen(const WebViewWindow* window) const {
    if (window == main_.get()) return main_->open();
    for (const std::unique_ptr<WebViewWindow>& popup : popups_) {
      if (popup.get() == window) return popup->open();
    }
    return false;
  }

  static void onReadyToShow(WebKitWebView* view, gpointer self) {
    auto* shell = static_cast<WebKitSession*>(self);
    for (const std::unique_ptr<WebViewWindow>& popup : shell->popups_) {
      if (popup->view() == view) showPopup(*popup, shell->options_.keepFocus);
    }
  }

  // WebKit starts from the window's own size (see openPopup), applies
  // window.open's width and height, and hands back the result here.
  static void showPopup(WebViewWindow& popup, bool keepFocus) {
    GdkRectangle size{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup.view()), &size);
    if (size.width > 0 && size.height > 0) setPopupSize(popup.window(), size.width, size.height);
    popup.show(keepFocus);
  }

  void userInput() override { bridge_.userInput(std::chrono::steady_clock::now()); }

  std::optional<std::string> pageMessage(std::string_view message, std::string_view topLevelAddress) override {
    const std::vector<Bridge::Answer> answers = bridge_.handle(message, topLevelAddress);
    if (answers.empty()) return std::nullopt;
    return Bridge::answerText(answers);
  }

  PageOpener& pages_;
  SingleInstance& instance_;  // the shell's: the application and the main loop
  const WindowOptions options_;
  AccessibilityBridge accessibility_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  PagePermissions permissions_;
  std::vector<std::string> scripts_;  // every window's document-start scripts, in order
  Bridge bridge_;
  // Another client may destroy a window (xdotool windowclose does); requests
  // still in flight for it then fail. The window's destruction is handled as
  // a close instead. Popped once the windows are gone.
  std::optional<XErrorTrap> ignoreXErrors_;
  RecoveryLimit recoveries_;
  std::vector<WebViewWindow*> crashed_;  // awaiting the recovery below
  WebKitWebProcessTerminationReason crashReason_ = WEBKIT_WEB_PROCESS_CRASHED;
  SourceId recovery_;
  bool shown_ = false;
  std::unique_ptr<WebViewWindow> main_;
  std::list<std::unique_ptr<WebViewWindow>> popups_;  // destroyed before the main window
  std::unique_ptr<ConnectionWatch> reconnection_;     // of the main window; destroyed before it
  CloseRound<WebViewWindow> closing_;
  SourceId askNext_;
  Downloads downloads_;
  std::optional<SignalConnection> activate_;  // of the application: a later start
  DesktopAppearance appearance_{g_application_get_dbus_connection(G_APPLICATION(instance_.application()))};
};

}  // namespace

std::unique_ptr<Session> Shell::create(const WindowOptions& options) {
  // The short name screen readers announce; the windows carry the
  // application id (see nameAfterApplication).
  g_set_prgname("korvalinde");
  const AccessibilityBridge accessibility;
  // No argv: GTK must not read the command line either.
  const bool initialised = gtk_init_check(nullptr, nullptr);
  accessibility.gtkInitialised();
  if (!initialised) {
    reportNoDisplay();
    noView_ = NoSession::noDisplay;
    return nullptr;
  }
  if (!instance_.claim(options.userDataFolder)) {
    noView_ = NoSession::alreadyRunning;
    return nullptr;
  }
  return std::make_unique<WebKitSession>(options, pages_, accessibility, instance_);
}

}  // namespace korvalinde::gtk
