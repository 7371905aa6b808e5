// The program's windows on WebView2: the one environment every browser is
// created from and the main window, made and run in shell.cpp; the windows
// pages open are in popups.cpp, bringing the browser back after a crash in
// recovery.cpp.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"
#include "core/closing.hpp"
#include "core/opener.hpp"
#include "core/shell.hpp"
#include "win32/com.hpp"
#include "win32/host_window.hpp"
#include "win32/popups.hpp"
#include "win32/recovery.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

class WebView2Session final : public Session, private HostWindowOwner, private RecoveryOwner {
 public:
  WebView2Session(const WindowOptions& options, PageOpener& pages);
  ~WebView2Session() override { destroy(); }
  WebView2Session(const WebView2Session&) = delete;
  WebView2Session& operator=(const WebView2Session&) = delete;

  // Environment, controller and settings; false when no runtime could be had.
  bool embed();

  bool bind(std::string_view name, StringFunction function) override;
  void addScript(std::string_view script) override;
  void navigate(std::string_view address) override;
  void run() override;
  void destroy() override;

 private:
  HRESULT createEnvironment(bool& refusedAtOnce);
  HRESULT createMainBrowser();
  void setUpBrowser(HostWindow& window);
  void waitForScripts();

  void newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) override;
  void dropLeaves(std::string address) override;
  void browserCreated(BrowserHost& host, HRESULT result) override;
  void scriptsSettled(BrowserHost& host) override;
  void closeRequested(HostWindow& window) override;
  static void askToClose(HostWindow* window);
  void windowDestroyed(HostWindow& window) override;
  void browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) override;
  void ownerMessage(HostWindow& window, UINT message) override;

  void closeBrowsers() override;
  StepFailure startBrowserAgain() override;
  void resumeMainBrowser() override;

  const WindowOptions options_;
  Bridge bridge_;
  bool bridgeListening_ = false;
  std::vector<std::string> scripts_;  // every document-creation script, in order, for each new browser
  std::string address_;               // where the main window was sent
  ComPtr<ICoreWebView2Environment> environment_;
  HostWindow main_;
  std::optional<HRESULT> mainCreation_;  // once the main browser's creation ended
  Popups popups_;                        // closed before the main window
  Recovery recovery_;
  CloseRound<HostWindow> closing_;
};

}  // namespace korvalinde::win32
