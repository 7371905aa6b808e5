// One WebView2 browser inside one of the program's windows: its controller,
// settings, document-creation scripts, the bridge's page messages, the
// engine's events, focus, visibility and bounds. The environment it is
// created from belongs to the shell.
#pragma once
#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"
#include "win32/com.hpp"
#include "win32/reconnection.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

class BrowserHost;

class HostEvents {
 public:
  // A page in `opener` asks for a new window. Runs inside WebView2's event:
  // take a deferral for anything that has to wait.
  virtual void newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) = 0;
  // The user dropped on a page of the window `from` a link that leaves the
  // application; from inside WebView2's event.
  virtual void dropLeaves(std::string address, WindowId from) = 0;
  // The controller creation that startCreating() began has ended: S_OK, the
  // runtime's failure, or E_ABORT when the host closed first.
  virtual void browserCreated(BrowserHost& host, HRESULT result) = 0;
  // After whenScriptsSettled(): every script added is in effect, or the host
  // closed first (webView() is null then).
  virtual void scriptsSettled(BrowserHost& host) = 0;
  // A download began in one of the browsers (a runtime with ICoreWebView2_4
  // only). Runs inside WebView2's event.
  virtual void downloadStarted(ICoreWebView2DownloadOperation& download) = 0;

 protected:
  ~HostEvents() = default;
};

class BrowserHost {
 public:
  // Calls from this browser's pages go to `bridge`; both outlive the host.
  BrowserHost(Bridge& bridge, HostEvents& events) : bridge_(bridge), events_(events) {}
  ~BrowserHost() { close(); }
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  // Starts creating the controller in `window`; browserCreated() follows from
  // the message loop, or at once from a runtime that answers inside the call.
  void startCreating(ICoreWebView2Environment& environment, HWND window);
  bool created() const { return controller_ != nullptr; }
  ICoreWebView2* webView() const { return webView_.Get(); }

  // The user clicked, touched or pressed a key in a window of the program.
  void userInput() { bridge_.userInput(std::chrono::steady_clock::now()); }

  void switchOffDeveloperFeatures();
  void fitTo(HWND window);
  void setVisible(bool visible);
  bool moveFocus();
  void parentMoved();
  // Whether an element of the page is full screen now.
  bool containsFullScreenElement() const;

  // Page messages, new-window requests, process failures, full screen and
  // the page's window.close() (kPageClosed to the window). False when the bridge's
  // messages cannot be had.
  bool listen();
  void answerPageMessages();
  // In every document created from now on.
  void addScript(std::string_view script);
  // Every script added so far is in effect (or failed to be added).
  bool scriptsPending() const { return link_->pendingScripts != 0; }
  // Asks for scriptsSettled() once no script is pending (at once if none is).
  void whenScriptsSettled();
  void navigate(std::string_view address);
  void reload();
  // Asks the page whether it may be left, as a navigation would: WebView2
  // runs beforeunload (and shows its own dialog) before a navigation starts,
  // and closing the controller runs neither beforeunload nor unload.
  // kPageAgreedToClose follows once the page was left; nothing at all if the
  // user stays. False when there is no page to ask.
  bool askToClose();
  // The browser process behind this host has exited.
  bool browserExited() const { return browserExited_; }
  // A navigation of it completed: it has shown a page (WebView2's error page
  // not counted).
  bool shownPage() const { return shownPage_; }

  // The window's title follows its page's (popupTitle).
  void followTitle();
  // Shows the program's page when the application cannot be reached, and
  // retries: on `retries`' schedule, on the retry message of `window`, and
  // on activation.
  void watchConnection(HWND window, Retries& retries);
  void retryNow() { connection_.retry(Reconnection::Trigger::now); }

  // Closes the controller; the browser is gone afterwards.
  void close();

 private:
  // What the completion handlers, which can outlive the host, reach it by;
  // cut when the host closes.
  struct Link {
    BrowserHost* host = nullptr;
    int pendingScripts = 0;
  };

  void finishCreating(HRESULT result, ICoreWebView2Controller* controller);
  static void scriptFinished(Link& link);
  void queuePageMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  void reportFailure(ICoreWebView2ProcessFailedEventArgs* args);
  void watchLeaving();
  void keepDropOut(ICoreWebView2NavigationStartingEventArgs& args);
  void leavingStarted(ICoreWebView2NavigationStartingEventArgs& args);
  void leavingCompleted(ICoreWebView2NavigationCompletedEventArgs& args);
  void agreedToClose();
  void downloadStarting(ICoreWebView2DownloadStartingEventArgs& args);
  void showTitle();
  void postAnswers(const std::vector<Bridge::Answer>& answers);

  Bridge& bridge_;
  HostEvents& events_;
  HWND window_ = nullptr;  // where this host's notices are posted
  std::shared_ptr<Link> link_ = std::make_shared<Link>(Link{this});
  bool creating_ = false;
  bool awaitingScripts_ = false;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;
  bool listening_ = false;
  bool browserExited_ = false;
  bool watchingLeaving_ = false;
  bool shownPage_ = false;
  bool leaving_ = false;         // askToClose() navigated away
  bool leavingStarted_ = false;  // and the page agreed: the navigation started,
  UINT64 leavingId_ = 0;         // with this id
  struct PageMessage {
    std::string text;
    std::string topLevelAddress;  // the sending document's, as WebView2 reports it
  };
  std::deque<PageMessage> inbox_;
  bool noticePosted_ = false;     // a kPageMessagesWaiting is on its way
  ReconnectionWatch connection_;  // idle unless watchConnection() was called
};

}  // namespace korvalinde::win32
