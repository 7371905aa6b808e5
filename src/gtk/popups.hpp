// The windows pages open for the application (window.open, a link to a new
// window), as WebKit makes them: a view related to its opener's, at the main
// window's size until WebKit knows the page's, shown then. Where a new window
// goes (here, the desktop or nowhere) is the window's own rule
// (WebViewWindow::onCreate); how popups close and recover is the set's.
#pragma once
#include <functional>
#include <memory>

#include <webkit2/webkit2.h>

#include "core/shell.hpp"
#include "core/window_set.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {

class Popups {
 public:
  // A window of the program's with its view from `origin`, set up as every window is.
  using MakeWindow = std::function<std::unique_ptr<WebViewWindow>(ViewOrigin origin)>;

  // Popups are made by `make`, sized by `options` (the main window's) and
  // held by `windows`; both outlive this.
  Popups(WindowSet<WebViewWindow>& windows, const WindowOptions& options, MakeWindow make);
  Popups(const Popups&) = delete;
  Popups& operator=(const Popups&) = delete;

  // A page in `opener` asked for a new window: the view WebKit loads it in.
  WebKitWebView* open(WebKitWebView* opener);

 private:
  static void onReadyToShow(WebKitWebView* view, gpointer self);

  WindowSet<WebViewWindow>& windows_;
  const WindowOptions& options_;
  MakeWindow make_;
};

}  // namespace korvalinde::gtk
