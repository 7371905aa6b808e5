// Start reading at Shell::create: the main window, the environment every
// browser of the program is created from, then the main browser. After that:
// the windows' events, handed on to the popups (popups.cpp) and to bringing
// the browser back after a crash (recovery.cpp). A window itself is in
// host_window.cpp, its browser in browser_host.cpp.
#include "win32/shell.hpp"

#include <string>
#include <utility>

#include "core/constants.hpp"
#include "core/text.hpp"
#include "win32/async_wait.hpp"
#include "win32/late_failure.hpp"
#include "win32/messages.hpp"
#include "win32/webview2_loader.hpp"
#include "win32/webview2_session.hpp"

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

// The outcome of creating the environment, shared with its completion
// handler, which can outlive the wait.
struct EnvironmentCompletion {
  bool done = false;
  HRESULT result = E_PENDING;
  ComPtr<ICoreWebView2Environment> value;
};

}  // namespace

WebView2Session::WebView2Session(const WindowOptions& options, PageOpener& pages)
    : options_(options),
      bridge_(std::string(kBridgeChannelExpression)),
      main_(options, bridge_, *this),
      popups_(options_, bridge_, *this, main_, pages),
      recovery_(main_, *this) {}

bool WebView2Session::embed() {
  if (!main_.handle()) return false;
  bool refusedAtOnce = false;
  const HRESULT environment = createEnvironment(refusedAtOnce);
  if (refusedAtOnce) return false;
  if (FAILED(environment)) failLate(kEnvironmentFailedText, environment);
  // The user may close the window while the browser starts. That is a close
  // like any other: the view comes back empty and the program ends as usual.
  const HRESULT browser = createMainBrowser();
  if (FAILED(browser) && main_.handle()) failLate(kControllerFailedText, browser);
  if (main_.host().created()) setUpBrowser(main_);
  return true;
}

// S_OK, or the refusal at once, or the failure reported later. The wait ends
// with the main window, leaving no environment.
HRESULT WebView2Session::createEnvironment(bool& refusedAtOnce) {
  refusedAtOnce = true;
  const auto folder = u16(options_.userDataFolder);
  if (!folder) return E_INVALIDARG;  // no folder can be named with a NUL; as good as no runtime
  auto completion = std::make_shared<EnvironmentCompletion>();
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
HRESULT WebView2Session::createMainBrowser() {
  if (!environment_ || !main_.handle()) return S_OK;
  mainCreation_.reset();
  main_.host().startCreating(*environment_.Get(), main_.handle());
  pumpMessagesUntil([this] { return mainCreation_ || !main_.handle(); });
  if (!main_.handle()) {
    main_.host().close();  // lets go of a creation still waiting
    return S_OK;
  }
  return *mainCreation_;
}

// The same settings, scripts and bridge in every browser of the program.
void WebView2Session::setUpBrowser(HostWindow& window) {
  const bool isMain = &window == &main_;
  window.fitBrowser();
  window.host().switchOffDeveloperFeatures();
  const bool listening = window.host().listen(isMain ? WindowRole::main : WindowRole::openedByPage);
  if (isMain) {
    bridgeListening_ = listening;
    window.host().watchConnection(window.handle());
  }
  for (const std::string& script : scripts_) window.host().addScript(script);
}

bool WebView2Session::bind(std::string_view name, StringFunction function) {
  if (!main_.host().created() || !bridgeListening_) return false;
  addScript(bridge_.bind(name, std::move(function)));
  return true;
}

void WebView2Session::addScript(std::string_view script) {
  scripts_.emplace_back(script);
  main_.host().addScript(script);
}

// The first document must already get every script added so far.
void WebView2Session::waitForScripts() {
  pumpMessagesUntil([this] { return !main_.host().scriptsPending() || main_.handle() == nullptr; });
}

void WebView2Session::navigate(std::string_view address) {
  address_ = address;
  waitForScripts();
  main_.host().navigate(address);
}

void WebView2Session::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (HangQuestion::takeInput(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// ---- the windows' events ----------------------------------------------------

void WebView2Session::newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) {
  popups_.requested(args, environment_.Get(), windowIdOf(&opener));
}

void WebView2Session::browserCreated(BrowserHost& host, HRESULT result) {
  if (&host == &main_.host()) {
    mainCreation_ = result;
    return;
  }
  if (HostWindow* popup = popups_.browserCreated(host, result)) {
    setUpBrowser(*popup);
    host.whenScriptsSettled();
  }
}

void WebView2Session::scriptsSettled(BrowserHost& host) { popups_.scriptsSettled(host); }

// Closing the main window asks every window's page, the popups first; a
// popup alone asks only its own. A second close while a page still asks
// asks again: it never closes the window at once.
void WebView2Session::closeRequested(HostWindow& window) {
  askToClose(closing_.userClosed(&window, &main_, popups_.openWindows()));
}

void WebView2Session::askToClose(HostWindow* window) {
  if (window && !window->askToClose()) window->destroy();
}

// Closing a popup leaves the rest running; closing the main window closes
// them all and ends the program.
void WebView2Session::windowDestroyed(HostWindow& window) {
  const bool askNext = closing_.closed(&window) != nullptr;
  if (&window == &main_) {
    closing_.begin({});
    popups_.closeAll();
    PostQuitMessage(0);
    return;
  }
  popups_.windowDestroyed(window);
  // The next page is asked from the message loop too.
  if (askNext && main_.handle()) PostMessageW(main_.handle(), kAskNextToClose, 0, 0);
}

void WebView2Session::browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  recovery_.browserFailed(window, kind);
}

void WebView2Session::ownerMessage(HostWindow&, UINT message) {
  switch (message) {
    case kForgetClosedPopups:
      popups_.forgetClosed();
      break;
    case kOpenExternally:
      popups_.openExternally();
      break;
    case kRecoverBrowser:
      recovery_.recoverBrowser();
      break;
    case kAskNextToClose:
      askToClose(closing_.asking());
      break;
    default:
      break;
  }
}

// ---- after the browser process exited (see recovery.cpp) --------------------

void WebView2Session::closeBrowsers() {
  popups_.closeAll();
  main_.host().close();
}

// A new environment, then the main browser from it; a failed controller
// wants a new environment too (CreateCoreWebView2Controller's remarks).
StepFailure WebView2Session::startBrowserAgain() {
  environment_.Reset();
  bool refusedAtOnce = false;
  HRESULT result = createEnvironment(refusedAtOnce);
  if (FAILED(result)) return {kEnvironmentFailedText, result};
  result = createMainBrowser();
  if (FAILED(result) && main_.handle()) return {kControllerFailedText, result};
  return {{}, S_OK};
}

void WebView2Session::resumeMainBrowser() {
  setUpBrowser(main_);
  waitForScripts();
  main_.host().navigate(address_);
}

void WebView2Session::destroy() {
  // Popups first: closing the main window would close them anyway.
  popups_.clear();
  main_.destroy();
  environment_.Reset();
}

Shell::Shell(PageOpener& pages) : pages_(pages) {}
Shell::~Shell() = default;

std::unique_ptr<Session> Shell::create(const WindowOptions& options) {
  auto view = std::make_unique<WebView2Session>(options, pages_);
  if (view->embed()) return view;
  emptyWindow_ = std::move(view);
  return nullptr;
}

}  // namespace korvalinde::win32
