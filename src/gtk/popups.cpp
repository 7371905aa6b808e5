// Start reading at Popups::open: a popup from the page's request to its
// first showing; the rest of its life is the set's.
#include "gtk/popups.hpp"

#include <utility>

#include "gtk/placement.hpp"

namespace korvalinde::gtk {

Popups::Popups(WindowSet<WebViewWindow>& windows, const WindowOptions& options, MakeWindow make)
    : windows_(windows), options_(options), make_(std::move(make)) {}

// Related to the opener, as WebKit requires: the same web process, so the
// page can script the window it opened. At the main window's size unless
// the page asks for another; shown once WebKit knows which.
WebKitWebView* Popups::open(WebKitWebView* opener) {
  std::unique_ptr<WebViewWindow> popup = make_({"related-view", opener});
  popup->followPageTitle();
  setPopupSize(popup->window(), static_cast<int>(options_.width), static_cast<int>(options_.height));
  g_signal_connect(popup->view(), "ready-to-show", G_CALLBACK(onReadyToShow), this);
  const WebViewWindow* openedBy = windows_.find(showing(opener));
  return windows_.addOpened(std::move(popup), openedBy).view();
}

// WebKit starts from the window's own size (see open), applies
// window.open's width and height, and hands back the result here, with the
// position the page asked for, if any; without one the window opens over
// the one that opened it (else the main window).
void Popups::onReadyToShow(WebKitWebView* view, gpointer self) {
  auto* popups = static_cast<Popups*>(self);
  WebViewWindow* popup = popups->windows_.find(showing(view));
  if (!popup) return;
  GdkRectangle size{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &size);
  if (size.width > 0 && size.height > 0) setPopupSize(popup->window(), size.width, size.height);
  const WebViewWindow* opener = popups->windows_.openerOf(*popup);
  if (!opener) opener = &popups->windows_.main();
  placePopup(popup->window(), opener->isOpen() ? opener->window() : nullptr, size);
  popup->show(popups->options_.keepFocus);
}

}  // namespace korvalinde::gtk
