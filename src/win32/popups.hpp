// The windows pages ask for (window.open, links to a new window): one of the
// program's own for the application, with a browser from the shared
// environment, set up like the main one and handed to the page once its
// scripts are in effect; the default browser for an address that leaves the
// application; none for a popup nobody asked for.
#pragma once
#include <windows.h>

#include <forward_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge.hpp"
#include "core/opener.hpp"
#include "core/shell.hpp"
#include "win32/com.hpp"
#include "win32/host_window.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

class Popups {
 public:
  // Popups are made with `options` (the main window's), their pages' calls
  // go to `bridge` and their windows' events to `owner`. The shell's notices
  // are posted to `main`. Addresses that leave the application go to `pages`.
  // All of them outlive the popups.
  Popups(const WindowOptions& options, Bridge& bridge, HostWindowOwner& owner, const HostWindow& main,
         PageOpener& pages);
  Popups(const Popups&) = delete;
  Popups& operator=(const Popups&) = delete;

  // A page in the window `from` asks for a new window; from inside WebView2's
  // event. A window of the program's own gets its browser from
  // `environment`: without one, the page gets no window.
  void requested(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment, WindowId from);
  // On kOpenExternally: the addresses that left the application go to the
  // default browser.
  void openExternally();

  // `host`'s browser creation ended. The popup's window when its browser is
  // to be set up (then whenScriptsSettled()); null when `host` is none of
  // the popups', or its browser could not be made (the popup closes again).
  HostWindow* browserCreated(BrowserHost& host, HRESULT result);
  // Hands the popup's browser to its page.
  void scriptsSettled(BrowserHost& host);

  // The popups' windows still open, newest first.
  std::vector<HostWindow*> openWindows();
  // A popup's window is being destroyed: its browser closes, and the popup
  // is deleted later, from the message loop (kForgetClosedPopups, then
  // forgetClosed()), not from inside its own window procedure.
  void windowDestroyed(HostWindow& window);
  void forgetClosed();
  // Destroys every popup's window; clear() deletes the popups too.
  void closeAll();
  void clear();

 private:
  // A window a page opened, and the page's request until it is answered.
  struct Popup {
    std::unique_ptr<HostWindow> window;
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> request;
    ComPtr<ICoreWebView2Deferral> deferral;
  };

  void open(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment);
  Popup* popupOf(const BrowserHost& host);
  static void answer(Popup& popup, ICoreWebView2* webView);

  const WindowOptions& options_;
  Bridge& bridge_;
  HostWindowOwner& owner_;
  const HostWindow& main_;
  PageOpener& pages_;
  std::vector<std::pair<std::string, WindowId>> externalOpens_;  // each with the window it came from
  std::forward_list<Popup> popups_;                              // newest first
};

}  // namespace korvalinde::win32
