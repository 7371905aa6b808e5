// One top-level GTK window of the program with its web view: the main window,
// or one that a page opened for its own origin.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/hang.hpp"
#include "core/opener.hpp"
#include "core/shell.hpp"
#include "gtk/dialogs.hpp"
#include "gtk/drops.hpp"
#include "gtk/find_bar.hpp"
#include "gtk/notice_bar.hpp"
#include "gtk/owners.hpp"

namespace korvalinde::gtk {

class WebViewWindow;

// What a browser window needs from the one that owns all of them.
class WebViewWindowOwner {
 public:
  // Where the addresses go that pages have the desktop open.
  virtual PageOpener& pages() = 0;
  // A page in `opener` asked for a new window: the view to load it in, or null.
  virtual WebKitWebView* openPopup(WebKitWebView* opener) = 0;
  // The user asks to close `window` (the window manager's close button);
  // the owner has the pages asked first (askToClose()).
  virtual void userClosed(WebViewWindow& window) = 0;
  // The page called window.close(); the owner closes the window or keeps it.
  virtual void pageClosed(WebViewWindow& window) = 0;
  // The user, another client or the page closed `window`. The owner deletes
  // it later, from the main loop: never inside this call.
  virtual void destroyed(WebViewWindow& window) = 0;
  // A document in the window `from` posted a bridge message; `topLevelAddress`
  // is the view's address as WebKit reports it now. The text of the answers,
  // or nothing for a message that is not the bridge's.
  virtual std::optional<std::string> pageMessage(std::string_view message, std::string_view topLevelAddress,
                                                 WindowId from) = 0;
  // The user clicked, touched or pressed a key in a window's page, as GTK
  // delivered it (before WebKit passes it to the page).
  virtual void userInput() = 0;
  // The web process behind `window` crashed or was ended for its memory use.
  virtual void webProcessTerminated(WebViewWindow& window, WebKitWebProcessTerminationReason reason) = 0;
  // A question waits on the user in `window`: a page's dialog, sign-in or
  // leave-page question, or one of the program's own. Shown is called just
  // before it is drawn (a window under the user's comes forward first),
  // answered once the user answered; one that goes with its window needs
  // no answer. While any is up, the web process the windows share waits
  // for the user, and its not answering is no hang.
  virtual void questionShown(WebViewWindow& window) = 0;
  virtual void questionAnswered(WebViewWindow& window) = 0;
  // A report that a page does not answer is no hang now: a question waits,
  // or was answered a moment ago. The owner has every window check again
  // (checkResponsiveness) once it counts.
  virtual bool waitingForUser() const = 0;
  // The question about `window`'s page not answering came up, or went.
  virtual void hangQuestion(WebViewWindow& window, bool shown) = 0;

 protected:
  ~WebViewWindowOwner() = default;
};

// What the main window hands on, after its own rules, to the one watching
// its connection to the application (see WebViewWindow::onDecidePolicy and
// onLoadFailed for who sees what).
class NavigationListener {
 public:
  // A navigation of the page that none of the window's rules took; true
  // when the listener decided it.
  virtual bool navigationAsked(WebKitPolicyDecision* decision, const char* address) = 0;
  // A failed load the window leaves to the engine's error page; true when
  // the listener shows a page of its own instead.
  virtual bool loadFailed(const char* address, const GError* error) = 0;
  // A document committed: it has loaded, whatever becomes of the rest of its load.
  virtual void loadCommitted() = 0;

 protected:
  ~NavigationListener() = default;
};

// What every view of the program is made with.
struct ViewSetup {
  const std::vector<std::string>* scripts;  // run at the start of every document
  WebKitSettings* settings;
  std::string title;
};

// How a new view gets its web process and session: from the profile's web
// context ("web-context") or from the view that opened it ("related-view").
struct ViewOrigin {
  const char* property;
  gpointer object;
};

// The window the program's set holds (core/window_set.hpp): it calls
// isOpen, askToClose, destroy, recover, bringForward and isActive, and
// hears the owner's events.
class WebViewWindow final : private QuestionWatcher {
 public:
  // The window is set up but not shown.
  WebViewWindow(WebViewWindowOwner& owner, const ViewSetup& setup, ViewOrigin origin);
  // Closes the window, if still open, without telling the owner.
  ~WebViewWindow();

  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  // Runs `script` at the start of every document created from now on.
  void addScript(const std::string& script);
  void navigate(std::string_view address);
  void show(bool keepFocus);
  void destroy();
  // Asks the page whether the window may close (WebKit runs beforeunload,
  // and the window asks the leave-page question); the window is destroyed
  // once the page agreed.
  // False when the page could not answer (it does not respond): the window
  // may close at once.
  bool askToClose();
  // After its web process crashed: the page loads again, and WebKit starts a
  // new process for it (whatever the reason `code` gave).
  void recover(long code);
  // A short message above the page, until the user closes it.
  void tell(GtkMessageType type, const std::string& text);
  // A question of the program's own above the page, until the user answers
  // with one of `buttons`: `answered` hears the button's response. One
  // question at a time; a new one takes the place of the last.
  void ask(const std::string& text, std::initializer_list<NoticeBar::Button> buttons,
           std::function<void(int)> answered);
  // Raised and given the keyboard, once shown (a window manager may only
  // mark it where the user is busy elsewhere).
  void bringForward();
  bool isActive() const;
  // Whether the page answers, read again: the question about a hang comes
  // or goes as WebKit says now.
  void checkResponsiveness() { responsivenessChanged(); }
  // A load of the window committed: it has shown a page.
  bool shownPage() const { return shownPage_; }
  // From now on the window is titled after its page, then the program
  // (popupTitle), as its page's title changes: a window a page opened.
  void followPageTitle();
  // Hands on what the window's rules leave (null: nobody); the listener
  // calls this with null before it goes.
  void listen(NavigationListener* listener) { listener_ = listener; }

  bool isOpen() const { return window_ != nullptr; }
  // What the page opener knows the window by.
  WindowId id() const { return windowIdOf(this); }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_.get(); }

 private:
  // The page's questions (its dialogs, a sign-in), handed to the owner.
  void questionShown() override { owner_.questionShown(*this); }
  void questionAnswered() override { owner_.questionAnswered(*this); }
  static void onWindowDestroyed(GtkWidget*, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer self);
  static void onClose(WebKitWebView*, gpointer self);
  bool decideOwnPolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  bool keptFromLeaving(WebKitNavigationAction* action);
  void stopLeavingLink();
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onUserInput(GtkWidget*, GdkEvent* event, gpointer self);
  static void onResponsiveChanged(WebKitWebView*, GParamSpec*, gpointer self);
  static void onTitleChanged(WebKitWebView* view, GParamSpec*, gpointer self);
  static gboolean onWaitOver(gpointer self);
  void responsivenessChanged();
  void hideHangQuestion();
  void hangAnswered(int response);

  WebViewWindowOwner& owner_;
  // Each view its own, so that a message says which view it came from.
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;  // ours; the window holds another reference while it is open
  GtkWidget* window_ = nullptr;     // owned by GTK until destroyed
  std::string leavingLink_;         // noted by keptFromLeaving, until the next navigation
  bool asked_ = false;              // askToClose() asked the page
  bool shownPage_ = false;          // a load committed
  HangWatch hang_;
  SourceId waitOver_;  // the user chose to wait: asked again from here if still hung
  NoticeBar hangBar_;
  NoticeBar noticeBar_;
  FindBar findBar_;  // below the page
  PageDialogs dialogs_;
  std::unique_ptr<NoticeBar> questionBar_;  // the last one ask() showed
  GtkWidget* column_ = nullptr;             // the bars above the page, then the page
  NavigationListener* listener_ = nullptr;
  SignalConnections signals_;  // on content_, view_ and window_, all with this as their data
  Drops drops_;                // on view_ and content_
};

// Which window shows `view`, for WindowSet::find.
inline auto showing(const WebKitWebView* view) {
  return [view](const WebViewWindow& window) { return window.view() == view; };
}

// Runs `script` at the start of every document, in every frame, of the
// views that `content` belongs to.
void addDocumentStartScript(WebKitUserContentManager* content, const char* script);

}  // namespace korvalinde::gtk
