// One WebView2 browser inside one of the program's windows: its controller,
// settings, document-creation scripts, the bridge's page messages, focus and
// bounds. The environment it is created from belongs to the shell.
#pragma once
#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "bridge.hpp"
#include "com.hpp"
#include "reconnection_win32.hpp"
#include "webview2.hpp"

namespace korvalinde::win32 {

// Posted to the host's window when page messages wait in its queue; the
// window hands it back to answerPageMessages().
constexpr UINT kPageMessagesWaiting = WM_APP + 1;

class BrowserHost {
 public:
  // Calls from this browser's pages go to `bridge`, which outlives the host.
  explicit BrowserHost(Bridge& bridge) : bridge_(bridge) {}
  ~BrowserHost() { close(); }
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  // Creates the controller in `window`, waiting from the message loop. False
  // when the window was closed meanwhile; a late failure ends the program.
  bool create(ICoreWebView2Environment& environment, HWND window);
  bool created() const { return controller_ != nullptr; }

  void switchOffDeveloperFeatures();
  void fitTo(HWND window);
  bool moveFocus();
  void parentMoved();

  // Page messages reach the bridge, posted through `window`.
  bool listenToPage(HWND window);
  void answerPageMessages();
  // In every document created from now on; in effect once scriptsPending() is false.
  void addScript(std::string_view script);
  bool scriptsPending() const { return *pendingScripts_ != 0; }
  void navigate(std::string_view address);

  // Shows the program's page when the application cannot be reached, and
  // retries: on the retry timer and message of `window`, and on activation.
  void watchConnection(HWND window);
  void retryDue() { connection_.retryDue(); }
  void retryNow() { connection_.retryNow(); }

  // Closes the controller; the browser is gone afterwards.
  void close();

 private:
  void queuePageMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  void runScript(const std::string& script);

  Bridge& bridge_;
  HWND window_ = nullptr;  // where page messages are posted
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;
  bool listening_ = false;
  EventRegistrationToken pageMessageToken_{};
  struct PageMessage {
    std::string text;
    std::string topLevelAddress;  // the sending document's, as WebView2 reports it
  };
  std::deque<PageMessage> pageMessages_;
  bool noticePosted_ = false;   // a kPageMessagesWaiting is on its way
  ConnectionWatch connection_;  // idle unless watchConnection() was called
  // Document-creation scripts added but not yet in effect; shared with their
  // completion handlers.
  std::shared_ptr<int> pendingScripts_ = std::make_shared<int>(0);
};

}  // namespace korvalinde::win32
