// The windows pages ask for (window.open, links to a new window): one of the
// program's own for the application, with a browser from the shared
// environment, set up like the main one and handed to the page once its
// scripts are in effect; the default browser for an address that leaves the
// application; none for a popup nobody asked for. What a popup is to the
// program once it is open (its closing, its crashes) is the set of windows'.
#pragma once
#include <windows.h>

#include <forward_list>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge.hpp"
#include "core/opener.hpp"
#include "core/shell.hpp"
#include "core/window_set.hpp"
#include "win32/com.hpp"
#include "win32/host_window.hpp"
#include "win32/posted_step.hpp"
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

class Popups {
 public:
  // Popups are made with `options` (the main window's), their pages' calls
  // go to `bridge` and their windows' events to `owner`, and each window
  // joins `windows`. Addresses that leave the application go to `pages`,
  // from the message loop: `later` has openExternally() called. All of them
  // outlive the popups.
  Popups(const WindowOptions& options, Bridge& bridge, HostWindowOwner& owner, WindowSet<HostWindow>& windows,
         PostedStep& later, PageOpener& pages);
  Popups(const Popups&) = delete;
  Popups& operator=(const Popups&) = delete;

  // The page of `opener` (null when it is gone) asks for a new window; from
  // inside WebView2's event. A window of the program's own gets its browser
  // from `environment`: without one, the page gets no window.
  void requested(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment,
                 const HostWindow* opener);
  // `address` leaves the application: for the default browser, from the
  // message loop (the shell may wait).
  void openLater(std::string address, WindowId from);

  // `host`'s browser creation ended. The popup's window when its browser is
  // to be set up (then whenScriptsSettled()); null when `host` is none of
  // the popups' waiting, or its browser could not be made (the popup closes
  // again).
  HostWindow* browserCreated(BrowserHost& host, HRESULT result);
  // Hands the popup's browser to its page.
  void scriptsSettled(BrowserHost& host);

  // From the message loop: the addresses that left the application go to
  // the default browser.
  void openExternally();

 private:
  // A page's request for a window, until it is answered.
  struct Request {
    HostWindow* window;  // the set's
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
  };

  void open(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment,
            const HostWindow* opener);
  Request* requestOf(const BrowserHost& host);
  void answer(Request& request, ICoreWebView2* webView);

  const WindowOptions& options_;
  Bridge& bridge_;
  HostWindowOwner& owner_;
  WindowSet<HostWindow>& windows_;
  PageOpener& pages_;
  std::vector<std::pair<std::string, WindowId>> externalOpens_;  // each with the window it came from
  // Answered before their windows go: a window's destruction closes its
  // browser, which ends its creation or the wait for its scripts.
  std::forward_list<Request> requests_;
  PostedStep& later_;
};

}  // namespace korvalinde::win32
