// One WebView2 browser inside one of the program's windows: its controller,
// settings, document-creation scripts, the bridge's page messages, the
// engine's events, focus, visibility and bounds. The environment it is
// created from belongs to the shell.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge.hpp"
#include "com.hpp"
#include "webview2.hpp"

namespace korvalinde::win32 {

// Posted to the host's window, which hands them back from the message loop.
constexpr UINT kPageMessagesWaiting = WM_APP + 1;  // to answerPageMessages()
constexpr UINT kBrowserFailed = WM_APP + 2;        // wParam: the COREWEBVIEW2_PROCESS_FAILED_KIND

class BrowserHost;

class HostEvents {
 public:
  // A page in `opener` asks for a new window. Runs inside WebView2's event:
  // take a deferral for anything that has to wait.
  virtual void newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) = 0;

 protected:
  ~HostEvents() = default;
};

class BrowserHost {
 public:
  // Called once with the outcome of creation; E_ABORT when the host closed first.
  using Created = std::function<void(HRESULT)>;

  // Calls from this browser's pages go to `bridge`; both outlive the host.
  BrowserHost(Bridge& bridge, HostEvents& events) : bridge_(bridge), events_(events) {}
  ~BrowserHost() { close(); }
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  // Starts creating the controller in `window`; the answer comes from the
  // message loop, or at once from a runtime that answers inside the call.
  void startCreating(ICoreWebView2Environment& environment, HWND window, Created created);
  bool created() const { return controller_ != nullptr; }
  ICoreWebView2* webView() const { return webView_.Get(); }

  void switchOffDeveloperFeatures();
  void fitTo(HWND window);
  void setVisible(bool visible);
  bool moveFocus();
  void parentMoved();

  // Page messages, new-window requests and process failures; window.close()
  // closes the window only when `closableByPage`. False when the bridge's
  // messages cannot be had.
  bool listen(bool closableByPage);
  void answerPageMessages();
  // In every document created from now on.
  void addScript(std::string_view script);
  // Every script added so far is in effect (or failed to be added).
  bool scriptsPending() const { return scripts_->pending != 0; }
  // Runs `settled` once no script is pending, at once if none is, or when
  // the host closes first (webView() is null then).
  void whenScriptsSettled(std::function<void()> settled);
  void navigate(std::string_view address);
  void reload();
  // The browser process behind this host has exited.
  bool browserExited() const { return browserExited_; }

  // Closes the controller; the browser is gone afterwards.
  void close();

 private:
  struct Creation;
  struct Scripts {
    int pending = 0;
    std::function<void()> settled;
  };

  void finishCreating(HRESULT result, ICoreWebView2Controller* controller, const Created& created);
  void queuePageMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  void reportFailure(ICoreWebView2ProcessFailedEventArgs* args);
  void runScript(const std::string& script);
  void forgetEvents();

  Bridge& bridge_;
  HostEvents& events_;
  HWND window_ = nullptr;  // where this host's notices are posted
  std::shared_ptr<Creation> creation_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;
  bool listening_ = false;
  bool browserExited_ = false;
  // Each event's token, for the ones added.
  struct Registration {
    EventRegistrationToken token{};
    bool added = false;
  };
  Registration pageMessages_{}, newWindows_{}, processFailures_{}, closeRequests_{};
  std::deque<std::string> inbox_;
  // Shared with the scripts' completion handlers, which can outlive the host.
  std::shared_ptr<Scripts> scripts_ = std::make_shared<Scripts>();
};

}  // namespace korvalinde::win32
