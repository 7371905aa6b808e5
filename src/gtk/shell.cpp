// The GTK window shell. Start reading at Shell::create, then WebKitSession:
// it makes the windows and hands their events to the program's set of
// windows (core/window_set.hpp), which decides what becomes of them.
#include "gtk/shell.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bridge.hpp"
#include "core/constants.hpp"
#include "core/late_failure.hpp"
#include "core/window_set.hpp"
#include "gtk/accessibility_bridge.hpp"
#include "gtk/appearance.hpp"
#include "gtk/browser_keys.hpp"
#include "gtk/downloads.hpp"
#include "gtk/permissions.hpp"
#include "gtk/placement.hpp"
#include "gtk/popups.hpp"
#include "gtk/reconnection.hpp"
#include "gtk/system.hpp"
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
  GObjectPtr<WebKitWebContext> context{webkit_web_context_new_with_website_data_manager(manager.get())};
  checkSpelling(context.get());
  return context;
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

constexpr int kKeepDownloads = 1;
constexpr int kStopDownloads = 2;

std::string downloadsQuestion() {
  std::string text{kDownloadsRunningQuestion};
  text += '\n';
  text += kDownloadsRunningDetail;
  return text;
}

// WebKit's side of the program's windows: the web context, settings and
// bridge they share (one web process, one session), their making, the
// downloads' notices and a later start's activation. What becomes of the
// windows (closing, what a page may close, recovering after a crash) is the
// set's rule; each window's events go there, and its steps run from the main
// loop (goOnLater).
class WebKitSession final : public Session, private WebViewWindowOwner, private WindowSetShell {
 public:
  WebKitSession(const WindowOptions& options, PageOpener& pages, AccessibilityBridge accessibility,
                SingleInstance& instance)
      : pages_(pages),
        instance_(instance),
        options_(options),
        accessibility_(accessibility),
        context_(profileContext(options.userDataFolder)),
        settings_(webkit_settings_new()),
        permissions_(context_.get(), options.userDataFolder,
                     [this](WebKitWebView* view, bool shown) { permissionQuestion(view, shown); }),
        bridge_(channelExpression()),
        windows_(*this),
        popups_(windows_, options_, [this](ViewOrigin origin) { return newWindow(origin); }),
        downloads_(
            context_.get(), [this](WebKitWebView* view) { return downloadStarted(view); },
            [this](WebKitWebView* view, GtkMessageType type, const std::string& text) {
              tellAboutDownload(view, type, text);
            }) {
    webkit_settings_set_enable_developer_extras(settings_.get(), FALSE);

    WebViewWindow& main = windows_.addMain(newWindow({"web-context", context_.get()}));
    GtkWindow* window = main.window();
    placeMainWindow(window, options.width, options.height, options.centre);
    ignoreXErrors_.emplace(gtk_widget_get_display(GTK_WIDGET(window)));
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
    windows_.forEach([this](WebViewWindow& window) { window.addScript(scripts_.back()); });
  }

  // The first navigation starts WebKit's processes; showing the window first
  // would make them wait for the window's first drawing.
  void navigate(std::string_view address) override {
    windows_.main().navigate(address);
    showMain();
  }

  void run() override {
    showMain();
    if (windows_.main().isOpen()) instance_.run();
  }

  void destroy() override { windows_.closeAll(); }

 private:
  void showMain() {
    if (shown_) return;
    shown_ = true;
    accessibility_.connect();  // the window it finds is still hidden
    windows_.main().show(options_.keepFocus);
  }

  std::unique_ptr<WebViewWindow> newWindow(ViewOrigin origin) {
    WebViewWindowOwner& owner = *this;
    const ViewSetup setup{&scripts_, settings_.get(), options_.title};
    auto window = std::make_unique<WebViewWindow>(owner, setup, origin);
    nameAfterApplication(window->window());
    addBrowserKeys(window->view());
    permissions_.watch(window->view());
    // Every window showing the application comes back by itself after a
    // lost connection, on the windows' one back-off.
    watches_.push_back(std::make_unique<ReconnectionWatch>(*window, retries_));
    return window;
  }

  PageOpener& pages() override { return pages_; }

  // A later start of the program: GtkApplication has taken its startup id
  // or activation token, with which the desktop lets the window come forward.
  static void onActivate(GApplication*, gpointer self) {
    auto* shell = static_cast<WebKitSession*>(self);
    WebViewWindow& main = shell->windows_.main();
    if (shell->shown_ && main.isOpen()) gtk_window_present(main.window());
  }

  WebKitWebView* openPopup(WebKitWebView* opener) override { return popups_.open(opener); }

  // The windows' events, for the set to decide.
  void userClosed(WebViewWindow& window) override { windows_.userClosed(window); }
  void pageClosed(WebViewWindow& window) override { windows_.pageClosed(window); }
  void destroyed(WebViewWindow& window) override {
    std::erase_if(watches_, [&window](const auto& watch) { return &watch->window() == &window; });
    windows_.gone(window);
  }
  // Every window of the shared web process reports its end: one crash.
  void webProcessTerminated(WebViewWindow& window, WebKitWebProcessTerminationReason reason) override {
    windows_.crashed(window, reason);
  }
  void questionShown(WebViewWindow& window) override { windows_.questionShown(window); }
  void questionAnswered(WebViewWindow& window) override { windows_.questionAnswered(window); }
  bool waitingForUser() const override { return windows_.waitingForUser(); }
  void hangQuestion(WebViewWindow& window, bool shown) override { windows_.hangQuestion(window, shown); }

  // The program's own question about a page's permission request.
  void permissionQuestion(WebKitWebView* view, bool shown) {
    WebViewWindow* window = windows_.find(showing(view));
    if (!window) return;  // its question went with it
    if (shown) {
      windows_.questionShown(*window);
    } else {
      windows_.questionAnswered(*window);
    }
  }

  // What the set has the shell do.
  void goOnLater() override { goOn_.reset(g_idle_add(onGoOn, this)); }
  static gboolean onGoOn(gpointer self) {
    auto* shell = static_cast<WebKitSession*>(self);
    shell->goOn_.release();
    shell->windows_.goOn();
    return G_SOURCE_REMOVE;
  }
  void quit() override { g_application_quit(G_APPLICATION(instance_.application())); }

  // Closing the main window would stop the downloads: a question of the
  // program's own, in the main window, as a browser asks.
  bool downloadsRunning() const override { return downloads_.running(); }
  void askAboutDownloads() override {
    WebViewWindow& main = windows_.main();
    windows_.questionShown(main);
    main.ask(downloadsQuestion(), {{kDownloadsKeepButton, kKeepDownloads}, {kDownloadsStopButton, kStopDownloads}},
             [this](int response) {
               windows_.questionAnswered(windows_.main());
               windows_.downloadsAnswered(response == kStopDownloads);
             });
  }
  // WebKit says only once that a page stopped answering: each window reads
  // it again once the last question's answer had its chance.
  void unresponsivenessCountsAgain(std::chrono::milliseconds after) override {
    recheck_.reset(g_timeout_add(static_cast<guint>(after.count()), onRecheck, this));
  }
  // GLib times from the start of the loop's turn, which may be a little
  // before the set's clock said when: then a moment more. A new question's
  // answer times again.
  static gboolean onRecheck(gpointer self) {
    auto* shell = static_cast<WebKitSession*>(self);
    shell->recheck_.release();
    if (shell->windows_.questionShowing()) return G_SOURCE_REMOVE;
    if (shell->windows_.waitingForUser()) {
      shell->unresponsivenessCountsAgain(std::chrono::milliseconds{10});
      return G_SOURCE_REMOVE;
    }
    shell->windows_.forEach([](WebViewWindow& window) { window.checkResponsiveness(); });
    return G_SOURCE_REMOVE;
  }
  void recoveriesRanOut(long code) override {
    endWithLateFailure(kProcessFailedText, static_cast<unsigned long>(code));
  }

  // A window a page opened for this download alone closes (the set's rule);
  // the download is told in the window the set names.
  WebKitWebView* downloadStarted(WebKitWebView* view) {
    WebViewWindow* from = view ? windows_.find(showing(view)) : nullptr;
    if (!from) return nullptr;
    return windows_.downloadStarted(*from, from->shownPage()).view();
  }

  // In the window the download was given (else the main one), and on the
  // desktop too when the user is elsewhere and the program can reach it.
  void tellAboutDownload(WebKitWebView* view, GtkMessageType type, const std::string& text) {
    WebViewWindow* from = windows_.find(showing(view));
    WebViewWindow& window = from ? *from : windows_.main();
    window.tell(type, text);
    GApplication* application = g_application_get_default();
    if (!application || !g_application_get_is_registered(application) || !window.isOpen() ||
        gtk_window_is_active(window.window())) {
      return;
    }
    GObjectPtr<GNotification> notification{g_notification_new(std::string{kProductName}.c_str())};
    g_notification_set_body(notification.get(), text.c_str());
    g_application_send_notification(application, nullptr, notification.get());
  }

  void userInput() override { bridge_.userInput(std::chrono::steady_clock::now()); }

  std::optional<std::string> pageMessage(std::string_view message, std::string_view topLevelAddress,
                                         WindowId from) override {
    const std::vector<Bridge::Answer> answers = bridge_.handle(message, topLevelAddress, from);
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
  bool shown_ = false;
  WindowSet<WebViewWindow> windows_;
  Popups popups_;
  SharedRetries retries_;
  std::vector<std::unique_ptr<ReconnectionWatch>> watches_;  // one for each window still open
  SourceId goOn_;                                            // the set's next step, from the main loop
  SourceId recheck_;                                         // the windows' responsiveness, read again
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
