// Start reading at Popups::requested: where a page's new window goes, then
// the life of a window of the program's own, from the page's request to its
// answer and to the window closing.
#include "win32/popups.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/constants.hpp"
#include "core/origin.hpp"
#include "core/text.hpp"
#include "win32/messages.hpp"

namespace korvalinde::win32 {
namespace {

// What a page asked of a new window's size: its page's area in CSS pixels
// (window.open's width and height), or nothing, and then the window gets the
// main window's size.
std::optional<PageArea> askedArea(ICoreWebView2NewWindowRequestedEventArgs& args) {
  ComPtr<ICoreWebView2WindowFeatures> features;
  BOOL hasSize = FALSE;
  UINT32 width = 0;
  UINT32 height = 0;
  // Unreadable features are as good as none.
  if (FAILED(args.get_WindowFeatures(&features)) || !features || FAILED(features->get_HasSize(&hasSize)) || !hasSize ||
      FAILED(features->get_Width(&width)) || FAILED(features->get_Height(&height)) || width == 0 || height == 0) {
    return std::nullopt;
  }
  // Browsers keep a page from opening windows too small to be seen.
  return PageArea{std::max(width, kPopupMinimumSide), std::max(height, kPopupMinimumSide)};
}

}  // namespace

Popups::Popups(const WindowOptions& options, Bridge& bridge, HostWindowOwner& owner, const HostWindow& main,
               PageOpener& pages)
    : options_(options), bridge_(bridge), owner_(owner), main_(main), pages_(pages) {}

void Popups::requested(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment,
                       WindowId from) {
  CoTaskString uri;
  if (FAILED(args.get_Uri(uri.put())) || !uri.get()) {
    ignoreFailure(args.put_Handled(TRUE));  // a window for an address nobody can read: none at all
    return;
  }
  std::string address = u8(narrowView(uri.get()));
  // WebView2's popup blocker is off: the flag is how a popup nobody asked for
  // is told apart. Unreadable, it counts as not asked for.
  BOOL userInitiated = FALSE;
  if (FAILED(args.get_IsUserInitiated(&userInitiated))) userInitiated = FALSE;
  const NewWindowRoute route = routeNewWindow(address, userInitiated != FALSE);
  if (route == NewWindowRoute::stay) {
    open(args, environment);
    return;
  }
  ignoreFailure(args.put_Handled(TRUE));  // refused: WebView2 would open its own window; nothing better to do
  if (route == NewWindowRoute::blocked) return;
  // Not the application's: the default browser gets it, from the message
  // loop (the shell may wait), and no window is made.
  externalOpens_.emplace_back(std::move(address), from);
  if (main_.handle()) PostMessageW(main_.handle(), kOpenExternally, 0, 0);
}

void Popups::openExternally() {
  // By index and by copy: opening may take more requests in meanwhile.
  for (std::size_t i = 0; i < externalOpens_.size(); ++i) {
    const auto [address, from] = externalOpens_[i];
    pages_.open(address, from);
  }
  externalOpens_.clear();
}

// A window of the program's own, with a browser from the same environment
// set up like the main one; handed to the page (window.open's reference,
// window.opener) once its scripts are in effect.
void Popups::open(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment) {
  Popup popup{nullptr, ComPtr<ICoreWebView2NewWindowRequestedEventArgs>{&args}, nullptr};
  if (FAILED(args.GetDeferral(&popup.deferral)) || !popup.deferral || !environment) {
    answer(popup, nullptr);
    return;
  }
  WindowOptions options = options_;
  options.centre = false;  // placed by the system, like any new window
  popup.window = std::make_unique<HostWindow>(options, bridge_, owner_, askedArea(args));
  HostWindow& window = *popup.window;
  popups_.push_front(std::move(popup));
  if (!window.handle()) {
    answer(popups_.front(), nullptr);
    return;
  }
  window.host().startCreating(*environment, window.handle());
}

HostWindow* Popups::browserCreated(BrowserHost& host, HRESULT result) {
  Popup* popup = popupOf(host);
  if (!popup) return nullptr;
  if (SUCCEEDED(result)) return popup->window.get();
  // A popup whose browser cannot be made closes again; the program goes on.
  answer(*popup, nullptr);
  if (popup->window->handle()) PostMessageW(popup->window->handle(), WM_CLOSE, 0, 0);
  return nullptr;
}

void Popups::scriptsSettled(BrowserHost& host) {
  if (Popup* popup = popupOf(host)) answer(*popup, host.webView());
}

Popups::Popup* Popups::popupOf(const BrowserHost& host) {
  for (Popup& popup : popups_) {
    if (&popup.window->host() == &host) return &popup;
  }
  return nullptr;
}

// Once: with the popup's browser, or handled without a window (the page's
// window.open gets null). Each call refused leaves nothing better to do.
void Popups::answer(Popup& popup, ICoreWebView2* webView) {
  if (!popup.request) return;
  if (webView) ignoreFailure(popup.request->put_NewWindow(webView));
  ignoreFailure(popup.request->put_Handled(TRUE));
  if (popup.deferral) ignoreFailure(popup.deferral->Complete());
  popup.request.Reset();
  popup.deferral.Reset();
}

std::vector<HostWindow*> Popups::openWindows() {
  std::vector<HostWindow*> open;
  for (Popup& popup : popups_) {
    HostWindow* const window = popup.window.get();
    if (window->handle()) open.push_back(window);
  }
  return open;
}

void Popups::windowDestroyed(HostWindow& window) {
  window.host().close();
  if (main_.handle()) PostMessageW(main_.handle(), kForgetClosedPopups, 0, 0);
}

void Popups::forgetClosed() {
  popups_.remove_if([](const Popup& popup) { return popup.window->handle() == nullptr; });
}

void Popups::closeAll() {
  for (Popup& popup : popups_) popup.window->destroy();
}

void Popups::clear() {
  closeAll();
  popups_.clear();
}

}  // namespace korvalinde::win32
