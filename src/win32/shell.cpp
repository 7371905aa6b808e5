// Start reading at Shell::create: the main window, the environment every
// browser of the program is created from, then the main browser. After that:
// the windows pages open. Bringing the browser back after a crash is in
// recovery.cpp, a window itself in host_window.cpp, its browser in
// browser_host.cpp.
#include "win32/shell.hpp"

#include <string>
#include <utility>

#include "core/constants.hpp"
#include "core/origin.hpp"
#include "core/text.hpp"
#include "win32/async_wait.hpp"
#include "win32/webview2_loader.hpp"
#include "win32/webview2_view.hpp"

namespace korvalinde::win32 {
namespace {

// The bridge's channel: WebView2's, to WebMessageReceived and back as web
// messages; taken at document start so that the page cannot swap it. An
// answer is no secret, and a page that forges one deceives only itself.
constexpr std::string_view kBridgeChannelExpression =
    "function (receive) {"
    " var channel = window.chrome.webview;"
    " channel.addEventListener('message', function (e) { receive(e.data); });"
    " return Function.prototype.call.bind(channel.postMessage, channel);"
    "}";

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

WebView2View::WebView2View(const WindowOptions& options, PageOpener& pages)
    : pages_(pages),
      options_(options),
      bridge_(std::string(kBridgeChannelExpression)),
      main_(options, bridge_, *this) {}

bool WebView2View::embed() {
  if (!main_.handle()) return false;
  bool refusedAtOnce = false;
  const HRESULT environment = createEnvironment(refusedAtOnce);
  if (refusedAtOnce) return false;
  if (FAILED(environment)) failLate(kEnvironmentFailedText, environment);
  // The user may close the window while the browser starts. That is a close
  // like any other: the view comes back empty and the program ends as usual.
  const HRESULT browser = createMainBrowser();
  if (FAILED(browser) && main_.handle()) failLate(kControllerFailedText, browser);
  if (main_.host().created()) setUpBrowser(main_, WindowRole::main);
  return true;
}

// S_OK, or the refusal at once, or the failure reported later. The wait ends
// with the main window, leaving no environment.
HRESULT WebView2View::createEnvironment(bool& refusedAtOnce) {
  refusedAtOnce = true;
  const auto folder = u16(options_.userDataFolder);
  if (!folder) return E_INVALIDARG;  // no folder can be named with a NUL; as good as no runtime
  auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
  const auto handler = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [completion](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        if (completion->done) return S_OK;  // only the first answer counts
        completion->done = true;
        completion->result = result;
        completion->value = environment;
        return S_OK;
      });
  const HRESULT started = createWebViewEnvironment(wide(*folder), handler.Get());
  if (FAILED(started)) {
    completion->done = true;  // refused at once: any answer still to come is ignored
    return started;
  }
  refusedAtOnce = false;
  pumpMessagesUntil([this, &completion] { return completion->done || !main_.handle(); });
  if (!completion->done) {
    completion->done = true;  // an answer still to come is ignored
    return S_OK;
  }
  if (FAILED(completion->result)) return completion->result;
  if (!completion->value) return E_POINTER;
  environment_.Swap(completion->value);
  return S_OK;
}

// S_OK or the runtime's failure; no browser when the main window closed
// first. The wait ends with the window, whatever the runtime still answers.
HRESULT WebView2View::createMainBrowser() {
  if (!environment_ || !main_.handle()) return S_OK;
  mainCreated_ = false;
  main_.host().startCreating(*environment_.Get(), main_.handle());
  pumpMessagesUntil([this] { return mainCreated_ || !main_.handle(); });
  if (!main_.handle()) {
    main_.host().close();  // lets go of a creation still waiting
    return S_OK;
  }
  return mainCreation_;
}

// The same settings, scripts and bridge in every browser of the program.
void WebView2View::setUpBrowser(HostWindow& window, WindowRole role) {
  window.fitBrowser();
  window.host().switchOffDeveloperFeatures();
  const bool listening = window.host().listen(role);
  if (&window == &main_) {
    bridgeListening_ = listening;
    window.host().watchConnection(window.handle());
  }
  for (const std::string& script : scripts_) window.host().addScript(script);
}

bool WebView2View::bind(std::string_view name, StringFunction function) {
  if (!main_.host().created() || !bridgeListening_) return false;
  addScript(bridge_.bind(name, std::move(function)));
  return true;
}

void WebView2View::addScript(std::string_view script) {
  scripts_.emplace_back(script);
  main_.host().addScript(script);
}

// The first document must already get every script added so far.
void WebView2View::waitForScripts() {
  pumpMessagesUntil([this] { return !main_.host().scriptsPending() || main_.handle() == nullptr; });
}

void WebView2View::navigate(std::string_view address) {
  address_ = address;
  waitForScripts();
  main_.host().navigate(address);
}

void WebView2View::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (HangQuestion::takeInput(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// ---- windows that pages open ------------------------------------------------

void WebView2View::newWindowRequested(BrowserHost&, ICoreWebView2NewWindowRequestedEventArgs& args) {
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
    openPopup(args);
    return;
  }
  ignoreFailure(args.put_Handled(TRUE));  // refused: WebView2 would open its own window; nothing better to do
  if (route == NewWindowRoute::blocked) return;
  // Not the application's: the default browser gets it, from the message
  // loop (the shell may wait), and no window is made.
  externalOpens_.push_back(std::move(address));
  if (main_.handle()) PostMessageW(main_.handle(), kOpenExternally, 0, 0);
}

// A window of the program's own, with a browser from the same environment
// set up like the main one; handed to the page (window.open's reference,
// window.opener) once its scripts are in effect.
void WebView2View::openPopup(ICoreWebView2NewWindowRequestedEventArgs& args) {
  Popup popup{nullptr, ComPtr<ICoreWebView2NewWindowRequestedEventArgs>{&args}, nullptr};
  if (FAILED(args.GetDeferral(&popup.deferral)) || !popup.deferral || !environment_) {
    answer(popup, nullptr);
    return;
  }
  WindowOptions options = options_;
  options.centre = false;  // placed by the system, like any new window
  HostWindowOwner& owner = *this;
  popup.window = std::make_unique<HostWindow>(options, bridge_, owner, askedArea(args));
  HostWindow& window = *popup.window;
  popups_.push_front(std::move(popup));
  if (!window.handle()) {
    answer(popups_.front(), nullptr);
    return;
  }
  window.host().startCreating(*environment_.Get(), window.handle());
}

void WebView2View::browserCreated(BrowserHost& host, HRESULT result) {
  if (&host == &main_.host()) {
    mainCreated_ = true;
    mainCreation_ = result;
    return;
  }
  Popup* popup = popupOf(host);
  if (!popup) return;
  if (SUCCEEDED(result)) {
    setUpBrowser(*popup->window, WindowRole::openedByPage);
    host.whenScriptsSettled();
    return;
  }
  // A popup whose browser cannot be made closes again; the program goes on.
  answer(*popup, nullptr);
  if (popup->window->handle()) PostMessageW(popup->window->handle(), WM_CLOSE, 0, 0);
}

void WebView2View::scriptsSettled(BrowserHost& host) {
  if (Popup* popup = popupOf(host)) answer(*popup, host.webView());
}

WebView2View::Popup* WebView2View::popupOf(const BrowserHost& host) {
  for (Popup& popup : popups_) {
    if (&popup.window->host() == &host) return &popup;
  }
  return nullptr;
}

// Once: with the popup's browser, or handled without a window (the page's
// window.open gets null). Each call refused leaves nothing better to do.
void WebView2View::answer(Popup& popup, ICoreWebView2* webView) {
  if (!popup.request) return;
  if (webView) ignoreFailure(popup.request->put_NewWindow(webView));
  ignoreFailure(popup.request->put_Handled(TRUE));
  if (popup.deferral) ignoreFailure(popup.deferral->Complete());
  popup.request.Reset();
  popup.deferral.Reset();
}

// Closing the main window asks every window's page, the popups first; a
// popup alone asks only its own. A second close while a page still asks
// asks again: it never closes the window at once.
void WebView2View::closeRequested(HostWindow& window) {
  std::vector<HostWindow*> open;
  for (Popup& popup : popups_) {
    if (popup.window->handle()) open.push_back(popup.window.get());
  }
  askToClose(closing_.userClosed(&window, &main_, std::move(open)));
}

void WebView2View::askToClose(HostWindow* window) {
  if (window && !window->askToClose()) window->destroy();
}

// Closing a popup leaves the rest running; closing the main window closes
// them all and ends the program.
void WebView2View::windowDestroyed(HostWindow& window) {
  const bool askNext = closing_.closed(&window) != nullptr;
  if (&window == &main_) {
    closing_.begin({});
    closePopups();
    PostQuitMessage(0);
    return;
  }
  window.host().close();
  // Deleted from the message loop, not from inside its own window procedure;
  // the next page is asked from there too.
  if (!main_.handle()) return;
  PostMessageW(main_.handle(), kForgetClosedPopups, 0, 0);
  if (askNext) PostMessageW(main_.handle(), kAskNextToClose, 0, 0);
}

void WebView2View::closePopups() {
  for (Popup& popup : popups_) popup.window->destroy();
}

void WebView2View::ownerMessage(HostWindow&, UINT message) {
  switch (message) {
    case kForgetClosedPopups:
      popups_.remove_if([](const Popup& popup) { return popup.window->handle() == nullptr; });
      break;
    case kOpenExternally:
      // By index and by copy: opening may take more requests in meanwhile.
      for (std::size_t i = 0; i < externalOpens_.size(); ++i) pages_.open(std::string{externalOpens_[i]});
      externalOpens_.clear();
      break;
    case kRecoverBrowser:
      recoverBrowser();
      break;
    case kAskNextToClose:
      askToClose(closing_.asking());
      break;
    default:
      break;
  }
}

void WebView2View::destroy() {
  // Popups first: closing the main window would close them anyway.
  closePopups();
  popups_.clear();
  main_.destroy();
  environment_.Reset();
}

Shell::Shell(PageOpener& pages) : pages_(pages) {}
Shell::~Shell() = default;

std::unique_ptr<View> Shell::create(const WindowOptions& options) {
  auto view = std::make_unique<WebView2View>(options, pages_);
  if (view->embed()) return view;
  emptyWindow_ = std::move(view);
  return nullptr;
}

}  // namespace korvalinde::win32
