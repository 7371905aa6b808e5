// Start reading at Win32Shell::create: the main window, the environment every
// browser of the program is created from, then the main browser. After that:
// the windows pages open, and bringing the browser back after a crash. The
// window itself is in browser_window.cpp, its browser in browser_host.cpp.
#include "win32_shell.hpp"

#include <forward_list>
#include <string>
#include <utility>
#include <vector>

#include "async_wait.hpp"
#include "bridge.hpp"
#include "browser_window.hpp"
#include "closing.hpp"
#include "com.hpp"
#include "constants.hpp"
#include "opener.hpp"
#include "origin.hpp"
#include "recovery.hpp"
#include "text.hpp"
#include "webview2.hpp"
#include "webview2_loader.hpp"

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

// The shell's own messages, posted to the main window.
constexpr UINT kForgetClosedPopups = kOwnerMessages;
constexpr UINT kOpenExternally = kOwnerMessages + 1;
constexpr UINT kRecoverBrowser = kOwnerMessages + 2;
constexpr UINT kAskNextToClose = kOwnerMessages + 3;

// What a page asked of a new window's size, as its outer size; the main
// window's size when it asked nothing. window.open sizes the page's area.
void askedSize(ICoreWebView2NewWindowRequestedEventArgs& args, WindowOptions& options) {
  ComPtr<ICoreWebView2WindowFeatures> features;
  BOOL hasSize = FALSE;
  UINT32 width = 0;
  UINT32 height = 0;
  // Unreadable features are as good as none.
  if (FAILED(args.get_WindowFeatures(&features)) || !features || FAILED(features->get_HasSize(&hasSize)) || !hasSize ||
      FAILED(features->get_Width(&width)) || FAILED(features->get_Height(&height)) || width == 0 || height == 0) {
    return;
  }
  // Browsers keep a page from opening windows too small to be seen.
  RECT outer{0, 0, static_cast<LONG>(std::max(width, kPopupMinimumSide)),
             static_cast<LONG>(std::max(height, kPopupMinimumSide))};
  if (!AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0)) return;
  options.width = static_cast<unsigned>(outer.right - outer.left);
  options.height = static_cast<unsigned>(outer.bottom - outer.top);
}

}  // namespace

// The program's windows and the one environment their browsers share.
class WebView2View final : public View, private WindowOwner {
 public:
  WebView2View(const WindowOptions& options, PageOpener& pages)
      : pages_(pages), options_(options), main_(options, bridge_, *this) {}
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
  HRESULT createEnvironment();
  bool createMainBrowser();
  void setUpBrowser(BrowserWindow& window, bool closableByPage);
  void waitForScripts();

  // A window a page opened, and the page's request until it is answered.
  struct Popup {
    std::unique_ptr<BrowserWindow> window;
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> request;
    ComPtr<ICoreWebView2Deferral> deferral;
  };

  void newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) override;
  void openPopup(ICoreWebView2NewWindowRequestedEventArgs& args);
  void browserCreated(BrowserHost& host, HRESULT result) override;
  void scriptsSettled(BrowserHost& host) override;
  Popup* popupOf(const BrowserHost& host);
  static void answer(Popup& popup, ICoreWebView2* webView);
  void closeRequested(BrowserWindow& window) override;
  static void askToClose(BrowserWindow* window);
  void windowDestroyed(BrowserWindow& window) override;
  void browserFailed(BrowserWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) override;
  void ownerMessage(BrowserWindow& window, UINT message) override;
  void recoverBrowser();
  void closePopups();

  PageOpener& pages_;
  const WindowOptions options_;
  Bridge bridge_{std::string(kBridgeChannelExpression)};
  bool bridgeListening_ = false;
  std::vector<std::string> scripts_;  // every document-creation script, in order, for each new browser
  std::string address_;               // where the main window was sent
  std::vector<std::string> externalOpens_;
  RecoveryLimit recoveries_;
  bool recoveryPosted_ = false;
  ComPtr<ICoreWebView2Environment> environment_;
  BrowserWindow main_;
  bool mainCreated_ = false;  // and how:
  HRESULT mainCreation_ = E_PENDING;
  std::forward_list<Popup> popups_;  // newest first; closed before the main window
  CloseRound<BrowserWindow> closing_;
};

bool WebView2View::embed() {
  if (!main_.handle() || FAILED(createEnvironment())) return false;
  // The user may close the window while the browser starts. That is a close
  // like any other: the view comes back empty and the program ends as usual.
  if (createMainBrowser()) setUpBrowser(main_, false);
  return true;
}

// S_OK, or the refusal at once; a later failure ends the program. The wait
// ends with the main window, leaving no environment.
HRESULT WebView2View::createEnvironment() {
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
  pumpMessagesUntil([this, &completion] { return completion->done || !main_.handle(); });
  if (!completion->done) {
    completion->done = true;  // an answer still to come is ignored
    return S_OK;
  }
  if (FAILED(completion->result) || !completion->value) {
    failLate(kEnvironmentFailedText, FAILED(completion->result) ? completion->result : E_POINTER);
  }
  environment_.Swap(completion->value);
  return S_OK;
}

// False when the main window closed first. The wait ends with the window,
// whatever the runtime still answers.
bool WebView2View::createMainBrowser() {
  if (!environment_ || !main_.handle()) return false;
  mainCreated_ = false;
  main_.host().startCreating(*environment_.Get(), main_.handle());
  pumpMessagesUntil([this] { return mainCreated_ || !main_.handle(); });
  if (!main_.handle()) {
    main_.host().close();  // lets go of a creation still waiting
    return false;
  }
  if (FAILED(mainCreation_)) failLate(kControllerFailedText, mainCreation_);
  return true;
}

// The same settings, scripts and bridge in every browser of the program.
void WebView2View::setUpBrowser(BrowserWindow& window, bool closableByPage) {
  window.fitBrowser();
  if (!options_.developerMode) window.host().switchOffDeveloperFeatures();
  const bool listening = window.host().listen(closableByPage);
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
  if (routeNewWindow(address) == NewWindowRoute::stay) {
    openPopup(args);
    return;
  }
  // Not the application's: the default browser gets it, from the message
  // loop (the shell may wait), and no window is made.
  ignoreFailure(args.put_Handled(TRUE));  // refused: WebView2 would open its own window; nothing better to do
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
  askedSize(args, options);
  WindowOwner& owner = *this;
  popup.window = std::make_unique<BrowserWindow>(options, bridge_, owner);
  BrowserWindow& window = *popup.window;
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
    setUpBrowser(*popup->window, true);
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
void WebView2View::closeRequested(BrowserWindow& window) {
  if (&window != &main_) {
    askToClose(&window);
    return;
  }
  std::vector<BrowserWindow*> windows;
  for (Popup& popup : popups_) {
    if (popup.window->handle()) windows.push_back(popup.window.get());
  }
  windows.push_back(&main_);
  askToClose(closing_.begin(std::move(windows)));
}

void WebView2View::askToClose(BrowserWindow* window) {
  if (window && !window->askToClose()) window->destroy();
}

// Closing a popup leaves the rest running; closing the main window closes
// them all and ends the program.
void WebView2View::windowDestroyed(BrowserWindow& window) {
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

void WebView2View::ownerMessage(BrowserWindow&, UINT message) {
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

// ---- after a crash ---------------------------------------------------------------

void WebView2View::browserFailed(BrowserWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  // A page that stops answering has not crashed: the user decides, and it
  // never counts toward the limit.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    window.pageUnresponsive();
    return;
  }
  const bool browserExited = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // Every browser of the environment reports the same exit; the first one
  // counts, the others are closed or recovered by the time theirs arrives.
  if (browserExited && (recoveryPosted_ || !window.host().browserExited())) return;
  if (!recoveries_.allow()) failLate(kProcessFailedText, static_cast<HRESULT>(kind));
  if (!browserExited) {
    window.host().reload();
    return;
  }
  // From the main window's own message, never from inside a popup's, which
  // the recovery closes.
  recoveryPosted_ = main_.handle() && PostMessageW(main_.handle(), kRecoverBrowser, 0, 0);
}

// The browser process is gone with every browser it had. Popups close (their
// pages' state died with it); the main window gets a new environment and
// browser from the same profile, set up as before, back on the application.
void WebView2View::recoverBrowser() {
  recoveryPosted_ = false;
  closePopups();
  main_.host().close();
  environment_.Reset();
  const HRESULT refused = createEnvironment();
  if (FAILED(refused)) failLate(kEnvironmentFailedText, refused);
  if (!createMainBrowser()) return;  // closed meanwhile: the program ends as usual
  setUpBrowser(main_, false);
  waitForScripts();
  main_.host().navigate(address_);
}

void WebView2View::destroy() {
  // Popups first: closing the main window would close them anyway.
  closePopups();
  popups_.clear();
  main_.destroy();
  environment_.Reset();
}

Win32Shell::Win32Shell(PageOpener& pages) : pages_(pages) {}
Win32Shell::~Win32Shell() = default;

std::unique_ptr<View> Win32Shell::create(const WindowOptions& options) {
  auto view = std::make_unique<WebView2View>(options, pages_);
  if (view->embed()) return view;
  emptyWindow_ = std::move(view);
  return nullptr;
}

}  // namespace korvalinde::win32
