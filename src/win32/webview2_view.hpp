// The program's windows on WebView2: the main window, the windows pages open,
// and the one environment their browsers are created from. Made and run in
// win32_shell.cpp; brought back after a crash in recovery_win32.cpp.
#pragma once
#include <windows.h>

#include <chrono>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.hpp"
#include "browser_window.hpp"
#include "closing.hpp"
#include "com.hpp"
#include "opener.hpp"
#include "recovery.hpp"
#include "shell.hpp"
#include "webview2.hpp"

namespace korvalinde::win32 {

// The shell's own messages, posted to the main window.
constexpr UINT kForgetClosedPopups = kOwnerMessages;
constexpr UINT kOpenExternally = kOwnerMessages + 1;
constexpr UINT kRecoverBrowser = kOwnerMessages + 2;
constexpr UINT kAskNextToClose = kOwnerMessages + 3;
// Wakes the main window's wait before the browser is tried again.
constexpr UINT_PTR kRetryPauseTimer = kRetryTimer + 1;

class WebView2View final : public View, private WindowOwner {
 public:
  WebView2View(const WindowOptions& options, PageOpener& pages);
  ~WebView2View() override { destroy(); }
  WebView2View(const WebView2View&) = delete;
  WebView2View& operator=(const WebView2View&) = delete;

  // Environment, controller and settings; false when no runtime could be had.
  bool embed();

  bool bind(std::string_view name, StringFunction function) override;
  void addScript(std::string_view script) override;
  void navigate(std::string_view address) override;
  void run() override;
  void destroy() override;

 private:
  // A step of making a browser that the runtime failed, and how.
  struct StepFailure {
    std::string_view text;  // kEnvironmentFailedText or kControllerFailedText
    HRESULT result;
  };

  HRESULT createEnvironment(bool& refusedAtOnce);
  HRESULT createMainBrowser();
  void setUpBrowser(BrowserWindow& window, bool closableByPage);
  void waitForScripts();

  // A window a page opened, and the page's request until it is answered.
  struct Popup {
    std::unique_ptr<BrowserWindow> window;
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> request;
    ComPtr<ICoreWebView2Deferral> deferral;
  };

  void newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) override;
  void openPopup(ICoreWebView2NewWindowRequestedEventArgs& args);
  void browserCreated(BrowserHost& host, HRESULT result) override;
  void scriptsSettled(BrowserHost& host) override;
  Popup* popupOf(const BrowserHost& host);
  static void answer(Popup& popup, ICoreWebView2* webView);
  void closeRequested(BrowserWindow& window) override;
  static void askToClose(BrowserWindow* window);
  void windowDestroyed(BrowserWindow& window) override;
  void ownerMessage(BrowserWindow& window, UINT message) override;
  void closePopups();

  // After a crash (recovery_win32.cpp).
  void browserFailed(BrowserWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) override;
  void countFailure(const BrowserWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void browserProcessExited(BrowserWindow& window);
  void recoverBrowser();
  StepFailure startBrowserAgain();
  bool pauseWhileOpen(std::chrono::milliseconds pause);

  PageOpener& pages_;
  const WindowOptions options_;
  Bridge bridge_;
  bool bridgeListening_ = false;
  std::vector<std::string> scripts_;  // every document-creation script, in order, for each new browser
  std::string address_;               // where the main window was sent
  std::vector<std::string> externalOpens_;
  RecoveryLimit recoveries_;
  bool recoveryPosted_ = false;
  ComPtr<ICoreWebView2Environment> environment_;
  BrowserWindow main_;
  bool mainCreated_ = false;  // and how:
  HRESULT mainCreation_ = E_PENDING;
  std::forward_list<Popup> popups_;  // newest first; closed before the main window
  CloseRound<BrowserWindow> closing_;
};

}  // namespace korvalinde::win32
