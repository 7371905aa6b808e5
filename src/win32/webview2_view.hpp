// The program's windows on WebView2: the main window, the windows pages open,
// and the one environment their browsers are created from. Made and run in
// shell.cpp; brought back after a crash in recovery.cpp.
#pragma once
#include <windows.h>

#include <chrono>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"
#include "core/closing.hpp"
#include "core/opener.hpp"
#include "core/recovery.hpp"
#include "core/shell.hpp"
#include "win32/com.hpp"
#include "win32/host_window.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

// The shell's own messages, posted to the main window.
constexpr UINT kForgetClosedPopups = kOwnerMessages;
constexpr UINT kOpenExternally = kOwnerMessages + 1;
constexpr UINT kRecoverBrowser = kOwnerMessages + 2;
constexpr UINT kAskNextToClose = kOwnerMessages + 3;
// Wakes the main window's wait before the browser is tried again.
constexpr UINT_PTR kRetryPauseTimer = kRetryTimer + 1;

class WebView2View final : public View, private HostWindowOwner {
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
  void setUpBrowser(HostWindow& window, WindowRole role);
  void waitForScripts();

  // A window a page opened, and the page's request until it is answered.
  struct Popup {
    std::unique_ptr<HostWindow> window;
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> request;
    ComPtr<ICoreWebView2Deferral> deferral;
  };

  void newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) override;
  void openPopup(ICoreWebView2NewWindowRequestedEventArgs& args);
  void browserCreated(BrowserHost& host, HRESULT result) override;
  void scriptsSettled(BrowserHost& host) override;
  Popup* popupOf(const BrowserHost& host);
  static void answer(Popup& popup, ICoreWebView2* webView);
  void closeRequested(HostWindow& window) override;
  static void askToClose(HostWindow* window);
  void windowDestroyed(HostWindow& window) override;
  void ownerMessage(HostWindow& window, UINT message) override;
  void closePopups();

  // After a crash (recovery.cpp).
  void browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) override;
  void countFailure(const HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void browserProcessExited(HostWindow& window);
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
  HostWindow main_;
  bool mainCreated_ = false;  // and how:
  HRESULT mainCreation_ = E_PENDING;
  std::forward_list<Popup> popups_;  // newest first; closed before the main window
  CloseRound<HostWindow> closing_;
};

}  // namespace korvalinde::win32
