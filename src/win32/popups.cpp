// Start reading at Popups::requested: where a page's new window goes, then
// a window of the program's own, from the page's request to its answer.
#include "win32/popups.hpp"

#include <algorithm>
#include <memory>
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
// main window's size; and whether it gave a position (`hasPosition`).
std::optional<PageArea> askedArea(ICoreWebView2NewWindowRequestedEventArgs& args, BOOL& hasPosition) {
  ComPtr<ICoreWebView2WindowFeatures> features;
  BOOL hasSize = FALSE;
  UINT32 width = 0;
  UINT32 height = 0;
  // Unreadable features are as good as none.
  if (FAILED(args.get_WindowFeatures(&features)) || !features || FAILED(features->get_HasPosition(&hasPosition)) ||
      FAILED(features->get_HasSize(&hasSize)) || !hasSize || FAILED(features->get_Width(&width)) ||
      FAILED(features->get_Height(&height)) || width == 0 || height == 0) {
    return std::nullopt;
  }
  // Browsers keep a page from opening windows too small to be seen.
  return PageArea{std::max(width, kPopupMinimumSide), std::max(height, kPopupMinimumSide)};
}

}  // namespace

Popups::Popups(const WindowOptions& options, Bridge& bridge, HostWindowOwner& owner, WindowSet<HostWindow>& windows,
               PostedStep& later, PageOpener& pages)
    : options_(options), bridge_(bridge), owner_(owner), windows_(windows), pages_(pages), later_(later) {}

void Popups::requested(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment,
                       const HostWindow* opener) {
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
    open(args, environment, opener);
    return;
  }
  ignoreFailure(args.put_Handled(TRUE));  // refused: WebView2 would open its own window; nothing better to do
  if (route == NewWindowRoute::blocked) return;
  openLater(std::move(address),
            windowIdOf(opener ? &opener->host() : nullptr));  // not the application's: no window is made
}

void Popups::openLater(std::string address, WindowId from) {
  externalOpens_.emplace_back(std::move(address), from);
  later_.post();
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
void Popups::open(ICoreWebView2NewWindowRequestedEventArgs& args, ICoreWebView2Environment* environment,
                  const HostWindow* opener) {
  requests_.push_front({nullptr, ComPtr<ICoreWebView2NewWindowRequestedEventArgs>{&args}, nullptr});
  Request& request = requests_.front();
  if (FAILED(args.GetDeferral(&request.deferral)) || !request.deferral || !environment) {
    answer(request, nullptr);
    return;
  }
  WindowOptions options = options_;
  options.centre = false;
  // Where the page gives no position, the window opens over its opener, as
  // browsers cascade their windows; where it gives one, the system places it
  // (the program does not put its windows where a page says).
  BOOL hasPosition = FALSE;
  const std::optional<PageArea> area = askedArea(args, hasPosition);
  const HWND over = opener && !hasPosition ? opener->handle() : nullptr;
  auto made = std::make_unique<HostWindow>(options, bridge_, owner_, area, over);
  if (!made->handle()) {  // a window that could not be made is no window of the program's
    answer(request, nullptr);
    return;
  }
  HostWindow* const window = &windows_.addOpened(std::move(made), opener);
  request.window = window;
  window->host().startCreating(*environment, window->handle());
}

HostWindow* Popups::browserCreated(BrowserHost& host, HRESULT result) {
  Request* const request = requestOf(host);
  if (!request) return nullptr;
  HostWindow* const window = request->window;
  if (SUCCEEDED(result)) return window;
  // A popup whose browser cannot be made closes again, as if its page had
  // closed it; the program goes on.
  answer(*request, nullptr);
  if (window->isOpen()) PostMessageW(window->handle(), kPageClosed, 0, 0);
  return nullptr;
}

void Popups::scriptsSettled(BrowserHost& host) {
  if (Request* const request = requestOf(host)) answer(*request, host.webView());
}

Popups::Request* Popups::requestOf(const BrowserHost& host) {
  for (Request& request : requests_) {
    if (request.window && &request.window->host() == &host) return &request;
  }
  return nullptr;
}

// Once: with the popup's browser, or handled without a window (the page's
// window.open gets null). Each call refused leaves nothing better to do.
// Deleted only after these calls (a list's other entries stay where they
// are), in case the runtime answers with an event of its own inside them.
void Popups::answer(Request& request, ICoreWebView2* webView) {
  request.window = nullptr;  // answered: no longer the window's
  if (webView) ignoreFailure(request.args->put_NewWindow(webView));
  ignoreFailure(request.args->put_Handled(TRUE));
  if (request.deferral) ignoreFailure(request.deferral->Complete());
  request.args.Reset();
  requests_.remove_if([](const Request& each) { return !each.args; });
}

}  // namespace korvalinde::win32
