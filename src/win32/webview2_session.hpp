// The program's windows on WebView2: the one environment every browser is
// created from, the main window's browser, the scripts and the bridge every
// browser gets, and the set of windows (core/window_set.hpp) that says what
// each window's closing and crashes mean. The windows pages open are made in
// popups.cpp, the browser started again after its process exited in
// recovery.cpp.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"
#include "core/opener.hpp"
#include "core/shell.hpp"
#include "core/window_set.hpp"
#include "win32/com.hpp"
#include "win32/host_window.hpp"
#include "win32/popups.hpp"
#include "win32/posted_step.hpp"
#include "win32/question.hpp"
#include "win32/recovery.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

class WebView2Session final : public Session,
                              private HostWindowOwner,
                              private WindowSetShell,
                              private PostedStep::Owner {
 public:
  WebView2Session(const WindowOptions& options, PageOpener& pages);
  ~WebView2Session() override;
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
  StepFailure startBrowserAgain();

  // The windows' events, handed on to the set of windows or the popups.
  void newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) override;
  void dropLeaves(std::string address, WindowId from) override;
  void browserCreated(BrowserHost& host, HRESULT result) override;
  void scriptsSettled(BrowserHost& host) override;
  void downloadStarted(ICoreWebView2DownloadOperation& download) override;
  void userClosed(HostWindow& window) override;
  void pageClosed(HostWindow& window) override;
  void windowDestroyed(HostWindow& window) override;
  void browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) override;
  void browserProcessExited(HostWindow& window) override;
  void leaveQuestion(HostWindow& window, bool up) override;
  void hangQuestion(HostWindow& window, bool shown) override;
  void downloadsAnswered(bool stop) override;
  void retriesDue() override;

  // What the set of windows asks of the shell, and the posted step that
  // serves the set and the popups.
  void goOnLater() override;
  void quit() override;
  void recoveriesRanOut(long code) override;
  bool downloadsRunning() const override;
  void askAboutDownloads() override;
  void goOn() override;

  const WindowOptions options_;
  Bridge bridge_;
  bool bridgeListening_ = false;
  std::vector<std::string> scripts_;  // every document-creation script, in order, for each new browser
  std::string address_;               // where the main window was sent
  ComPtr<ICoreWebView2Environment> environment_;
  PostedStep later_{*this};  // the set's goOn() and the popups' openExternally()
  Retries retries_;          // every window's, outliving them
  WindowSet<HostWindow> windows_{*this};
  HostWindow& main_;
  std::optional<HRESULT> mainCreation_;  // once the main browser's creation ended
  Popups popups_;
  // The newest downloads seen to begin, in any browser: kept, so that their
  // state can still be asked after the browser they began in is gone. More
  // than anyone runs at once; a new one takes the oldest one's place.
  ComPtr<ICoreWebView2DownloadOperation> downloads_[8];
  unsigned nextDownload_ = 0;
  Question downloadQuestion_;
};

}  // namespace korvalinde::win32
