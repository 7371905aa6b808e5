// Start reading at the WebViewWindow constructor: the view and the one
// handler it connects for each signal; each handler applies the window's own
// rules first and hands the rest to the owner or the listener.
#include "gtk/web_view_window.hpp"

#include <chrono>

#include "core/constants.hpp"
#include "core/opener.hpp"
#include "core/origin.hpp"
#include "core/text.hpp"
#include "gtk/window_icons.hpp"

namespace korvalinde::gtk {
namespace {

// The program's mark at every size it comes in; the desktop picks one.
void setWindowIcons(GtkWindow* window) {
  ObjectList icons;
  for (const PngImage png : windowIconPngs()) {
    GObjectPtr<GdkPixbufLoader> loader{gdk_pixbuf_loader_new_with_type("png", nullptr)};
    if (!loader) return;
    const bool loaded = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf) icons.reset(g_list_append(icons.release(), g_object_ref(pixbuf)));
  }
  gtk_window_set_icon_list(window, icons.get());
}

WebKitWebView* newWebView(const ViewSetup& setup, ViewOrigin origin, WebKitUserContentManager* content) {
  gpointer view = g_object_new(WEBKIT_TYPE_WEB_VIEW, origin.property, origin.object, "user-content-manager", content,
                               "settings", setup.settings, nullptr);
  return WEBKIT_WEB_VIEW(g_object_ref_sink(view));
}

const char* requestedAddress(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// Where a new window a page asked for goes; one that leaves the application
// is handed to the desktop here. True when no window is to be made.
bool keptFromWindow(WebKitNavigationAction* action, PageOpener& pages, WindowId from) {
  const char* uri = requestedAddress(action);
  const NewWindowRoute route = routeNewWindow(uri ? uri : "", webkit_navigation_action_is_user_gesture(action));
  if (route == NewWindowRoute::openExternally) pages.open(uri, from);
  return route != NewWindowRoute::stay;
}

constexpr int kWait = 1;
constexpr int kReload = 2;

std::string hangText() {
  std::string text{kHangQuestion};
  text += '\n';
  text += kHangDetail;
  return text;
}

// Returning TRUE keeps WebKit's own menu shut; the page's contextmenu
// listeners have already run by the time WebKit asks.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

}  // namespace

WebViewWindow::WebViewWindow(WebViewWindowOwner& owner, const ViewSetup& setup, ViewOrigin origin)
    : owner_(owner),
      content_(webkit_user_content_manager_new()),
      view_(newWebView(setup, origin, content_.get())),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      hangBar_({{kHangWaitButton, kWait}, {kHangReloadButton, kReload}}, false,
               [this](int response) { hangAnswered(response); }),
      noticeBar_({}, true, [this](int) { noticeBar_.hide(); }),
      findBar_(view()),
      dialogs_(view()),
      drops_(view_.get(), content_.get()) {
  dialogs_.watch(this);
  for (const std::string& script : *setup.scripts) addScript(script);
  // The page posts bridge messages to this script message handler, and the
  // engine's reply to each carries its answer back.
  const std::string handler{kBridgeMessageHandler};
  signals_.connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(onScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), handler.c_str(), nullptr);
  gtk_window_set_title(window(), setup.title.c_str());
  setWindowIcons(window());  // the one icon there is, whatever the resource id
  signals_.connect(window_, "destroy", G_CALLBACK(onWindowDestroyed), this);

  g_signal_connect(view(), "context-menu", G_CALLBACK(onContextMenu), nullptr);
  signals_.connect(view(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  signals_.connect(view(), "create", G_CALLBACK(onCreate), this);
  signals_.connect(view(), "close", G_CALLBACK(onClose), this);
  signals_.connect(view(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  signals_.connect(view(), "load-failed", G_CALLBACK(onLoadFailed), this);
  signals_.connect(view(), "load-changed", G_CALLBACK(onLoadChanged), this);
  signals_.connect(view(), "notify::is-web-process-responsive", G_CALLBACK(onResponsiveChanged), this);
  signals_.connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
  // Connected before WebKit's own handlers: every press reaches them, also one the page keeps.
  for (const char* signal : {"button-press-event", "key-press-event", "touch-event"}) {
    signals_.connect(view(), signal, G_CALLBACK(onUserInput), this);
  }
  // The messages above the page; the page takes the rest.
  column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column_), hangBar_.widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column_), noticeBar_.widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column_), GTK_WIDGET(view()), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column_), findBar_.widget(), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column_);
}

// The handlers go first: the window's destruction must reach neither the
// owner nor this window, half destroyed by now.
WebViewWindow::~WebViewWindow() {
  signals_.clear();
  destroy();
}

void addDocumentStartScript(WebKitUserContentManager* content, const char* script) {
  const UserScriptPtr userScript{webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
  webkit_user_content_manager_add_script(content, userScript.get());
}

void WebViewWindow::addScript(const std::string& script) { addDocumentStartScript(content_.get(), script.c_str()); }

void WebViewWindow::navigate(std::string_view address) {
  if (window_) webkit_web_view_load_uri(view(), std::string{address}.c_str());
}

void WebViewWindow::show(bool keepFocus) {
  gtk_widget_show_all(window_);
  // A new window comes forward with the keyboard, as a browser's does, also
  // where the program itself gave an earlier window the focus.
  gtk_window_present(GTK_WINDOW(window_));
  if (keepFocus) gtk_widget_grab_focus(GTK_WIDGET(view()));
}

void WebViewWindow::destroy() {
  if (window_) gtk_widget_destroy(window_);
}

bool WebViewWindow::askToClose() {
  if (!window_ || hang_.hung()) return false;
  // A page waiting on a question answers once the user answered it: it is
  // asked all the same, and only a page that does not answer otherwise is not.
  if (!webkit_web_view_get_is_web_process_responsive(view()) && !owner_.waitingForUser()) return false;
  asked_ = true;
  webkit_web_view_try_close(view());
  return true;
}

void WebViewWindow::recover(long) {
  if (window_) webkit_web_view_reload(view());
}

void WebViewWindow::tell(GtkMessageType type, const std::string& text) {
  if (window_) noticeBar_.show(type, text);
}

// Above the other bars: it waits on the user. The last question's bar goes
// only here, never inside its own answer.
void WebViewWindow::ask(const std::string& text, std::initializer_list<NoticeBar::Button> buttons,
                        std::function<void(int)> answered) {
  if (!window_) return;
  if (questionBar_) gtk_widget_destroy(questionBar_->widget());
  questionBar_ = std::make_unique<NoticeBar>(buttons, false, [this, answered = std::move(answered)](int response) {
    questionBar_->hide();
    answered(response);
  });
  gtk_box_pack_start(GTK_BOX(column_), questionBar_->widget(), FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(column_), questionBar_->widget(), 0);
  questionBar_->show(GTK_MESSAGE_QUESTION, text);
}

// With the time of the user's event where one is being handled (the close
// button's), which a window manager's focus-stealing prevention goes by;
// GTK takes the last user time without one.
void WebViewWindow::bringForward() {
  if (window_ && gtk_widget_get_visible(window_)) gtk_window_present_with_time(window(), gtk_get_current_event_time());
}

void WebViewWindow::followPageTitle() {
  signals_.connect(view(), "notify::title", G_CALLBACK(onTitleChanged), this);
  onTitleChanged(view(), nullptr, this);
}

void WebViewWindow::onTitleChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  const char* title = webkit_web_view_get_title(view);
  if (window->window_) gtk_window_set_title(window->window(), popupTitle(title ? title : "").c_str());
}

bool WebViewWindow::isActive() const { return window_ && gtk_window_is_active(window()); }

// The window manager's close button: the window stays until its page agreed.
gboolean WebViewWindow::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->owner_.userClosed(*window);
  return TRUE;
}

gboolean WebViewWindow::onUserInput(GtkWidget*, GdkEvent* event, gpointer self) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN:
      static_cast<WebViewWindow*>(self)->owner_.userInput();
      break;
    default:
      break;  // releases, double-click repeats, touch moves: the press was counted
  }
  return FALSE;  // the page still gets it
}

void WebViewWindow::onResponsiveChanged(WebKitWebView*, GParamSpec*, gpointer self) {
  static_cast<WebViewWindow*>(self)->responsivenessChanged();
}

// WebKit says both when the web process stops answering and when it answers again.
void WebViewWindow::responsivenessChanged() {
  if (!window_) return;
  if (webkit_web_view_get_is_web_process_responsive(view())) {
    hang_.responsive();
    hideHangQuestion();
    return;
  }
  // A page waiting on a question, or the web process that waits for one of
  // another window's pages, is no hung page: nothing is asked. WebKit says
  // it only once, so the owner has the window check again once the answer
  // had its chance.
  if (owner_.waitingForUser()) return;
  if (!hang_.unresponsive(std::chrono::steady_clock::now())) return;
  hangBar_.show(GTK_MESSAGE_QUESTION, hangText());
  owner_.hangQuestion(*this, true);
}

void WebViewWindow::hideHangQuestion() {
  if (!hangBar_.shown()) return;
  hangBar_.hide();
  owner_.hangQuestion(*this, false);
}

void WebViewWindow::hangAnswered(int response) {
  hideHangQuestion();
  if (response == kWait) {
    hang_.wait(std::chrono::steady_clock::now());
    waitOver_.reset(g_timeout_add_seconds(static_cast<guint>(kHangWaitPeriod.count()), onWaitOver, this));
    return;
  }
  if (response != kReload) return;
  // The process does not answer, so it cannot load anything either: a new
  // one loads the page again (the user gives up what the page held).
  hang_.responsive();
  webkit_web_view_terminate_web_process(view());
}

gboolean WebViewWindow::onWaitOver(gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->waitOver_.release();
  window->responsivenessChanged();
  return G_SOURCE_REMOVE;
}

void WebViewWindow::onWindowDestroyed(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->window_ = nullptr;
  window->owner_.destroyed(*window);
}

// The one handler of the view's decisions, so that the order in which the
// rules see one is written here, not left to the order of connecting. The
// window's own rules come first (keptFromLeaving sees every navigation) and
// end the decision when they take it: a link that leaves, a mailto: address,
// a new window that is not made. Only a navigation they leave reaches the
// listener, which takes the offline page's korvalinde:retry.
gboolean WebViewWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (window->decideOwnPolicy(decision, type)) return TRUE;
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !window->listener_) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return window->listener_->navigationAsked(decision, requestedAddress(action));
}

// WebKit cannot show a mailto: address and would replace the application
// with an error page; the desktop's mail program takes it, as it would from
// any browser. Only when the user asked for it, so a page cannot keep
// opening mail windows on its own. A new window for another origin (a
// target=_blank link or form inside a frame, a middle click) goes the same
// way, and so does a link the user dropped; a dropped file is not shown.
bool WebViewWindow::decideOwnPolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return false;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if ((type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && keptFromWindow(action, owner_.pages(), id())) ||
      (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && drops_.keepsFromView(action, owner_.pages(), id()))) {
    webkit_policy_decision_ignore(decision);
    return true;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && keptFromLeaving(action)) {
    webkit_policy_decision_ignore(decision);
    return true;
  }
  // Asked for after keptFromLeaving: each request of the action may free the address before.
  const char* uri = requestedAddress(action);
  if (!uri) return false;
  const MailNavigation mail = mailNavigation(uri, webkit_navigation_action_is_user_gesture(action));
  if (mail == MailNavigation::notMail) return false;
  webkit_policy_decision_ignore(decision);
  if (mail == MailNavigation::toMailProgram) owner_.pages().open(uri, id());
  return true;
}

// A link the user clicked that the page script could not see (inside a
// closed shadow root) and that leaves: true when it went to the desktop
// here, before anything started. Once the window's load has started, WebKit
// has stopped the page's own requests as well (a long poll of the page's
// failed, whatever stopped the load then); a link ignored here leaves the
// page as it was. WebKit asks the same for a frame's navigations as for the
// window's and does not say which it is; the request's Referer says whose
// link it is (clickedLink). A link that leaves only if it loads the whole
// window is noted instead, until the next navigation is decided: only the
// window's own load reports its start (load-changed), at once after its
// decision and before the window's address changes, so a load that starts
// with a link noted is that link's, and it is stopped there.
bool WebViewWindow::keptFromLeaving(WebKitNavigationAction* action) {
  leavingLink_.clear();
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action) || webkit_navigation_action_is_redirect(action)) {
    return false;
  }
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return false;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const char* page = webkit_web_view_get_uri(view());
  const std::string link{uri};
  switch (clickedLink(link, page ? page : "", referrer ? referrer : "")) {
    case ClickedLink::follow:
      return false;
    case ClickedLink::toDesktopIfTopLevel:
      leavingLink_ = link;
      return false;
    case ClickedLink::toDesktop:
      break;
  }
  owner_.pages().open(link, id());
  return true;
}

// The window's start of a load, then the listener's commit: each hears only
// its own event.
void WebViewWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (event == WEBKIT_LOAD_STARTED) window->stopLeavingLink();
  if (event == WEBKIT_LOAD_COMMITTED) window->shownPage_ = true;
  if (event == WEBKIT_LOAD_COMMITTED && window->listener_) window->listener_->loadCommitted();
}

// The last resort, for what keptFromLeaving could not decide: the page the
// window shows stays, though the requests it was making are stopped with the load.
void WebViewWindow::stopLeavingLink() {
  if (leavingLink_.empty()) return;
  std::string link;
  link.swap(leavingLink_);
  webkit_web_view_stop_loading(view());
  owner_.pages().open(link, id());
}

// A window the page script could not see coming (window.open from a frame,
// say): another origin goes to the desktop, the rest opens in the program,
// if the user asked for it. Without a view WebKit drops the request silently.
GtkWidget* WebViewWindow::onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  WebViewWindowOwner& owner = window->owner_;
  if (keptFromWindow(action, owner.pages(), window->id())) return nullptr;
  WebKitWebView* popup = owner.openPopup(view);
  return popup ? GTK_WIDGET(popup) : nullptr;
}

// window.close() from the page; WebKit lets a window close itself that a
// script opened or that has no history yet. Also the page's agreement
// after askToClose().
void WebViewWindow::onClose(WebKitWebView*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (window->asked_) {
    window->destroy();
    return;
  }
  window->owner_.pageClosed(*window);
}

// An address of a scheme the engine cannot show (tel:, sms:, an app's own)
// would replace the page with an error page; the page stays instead. The
// desktop is not asked: only http, https and mailto ever go there. Such a
// failure is the window's alone: the listener never hears of it, so it
// neither shows its offline page nor forgets a retry it is waiting with.
// Every other failure is the listener's to take.
gboolean WebViewWindow::onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self) {
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)) {
    return TRUE;
  }
  NavigationListener* listener = static_cast<WebViewWindow*>(self)->listener_;
  return listener && listener->loadFailed(uri, error);
}

// Answered at once, as the reply to the message: so the answers reach the
// document that asked and no other (one that moved on meanwhile drops them),
// with no script to compile and no wait for another turn of the loop. The
// bound function only hands an address to a new process; it cannot re-enter
// the engine.
gboolean WebViewWindow::onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                        gpointer self) {
  if (!jsc_value_is_string(value)) return TRUE;  // not the bridge's: WebKit answers with undefined
  auto* window = static_cast<WebViewWindow*>(self);
  g_autofree char* text = jsc_value_to_string(value);
  const char* address = webkit_web_view_get_uri(window->view());
  if (const std::optional<std::string> answers =
          window->owner_.pageMessage(text, address ? address : "", window->id())) {
    // The bridge's answers hold no NUL: every one in a text is escaped.
    GObjectPtr<JSCValue> result{jsc_value_new_string(jsc_value_get_context(value), answers->c_str())};
    webkit_script_message_reply_return_value(reply, result.get());
  }
  return TRUE;
}

// The program itself ends the process only when the user reloads a page
// that stopped answering: every window of that process loads its page again,
// and it is no crash.
void WebViewWindow::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    if (!window->window_) return;
    window->hang_.responsive();
    window->hideHangQuestion();
    webkit_web_view_reload(view);
    return;
  }
  window->owner_.webProcessTerminated(*window, reason);
}

}  // namespace korvalinde::gtk
