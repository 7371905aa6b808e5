// Start reading at embed: the environment every browser of the program is
// created from, then the main browser. After that: the windows' events,
// which the set of windows (core/window_set.hpp) decides on, and what it
// asks back, the main browser made again after the browser process exited
// among it. A window itself is in host_window.cpp, its browser in
// browser_host.cpp, the windows pages open in popups.cpp.
#include "win32/webview2_session.hpp"

#include <iterator>
#include <memory>
#include <utility>

#include "core/constants.hpp"
#include "core/text.hpp"
#include "win32/async_wait.hpp"
#include "win32/late_failure.hpp"
#include "win32/messages.hpp"
#include "win32/webview2_loader.hpp"

namespace korvalinde::win32 {
namespace {

// Still running, as the download itself says when asked. StateChanged is
// not waited for: it can stop coming once the page that started the
// download is gone (WebView2Feedback #4435, #5339), and some runtimes never
// raise it for a download from a window a page opened (#5638). One that
// cannot say has ended, as far as the program can know.
bool running(const ComPtr<ICoreWebView2DownloadOperation>& download) {
  COREWEBVIEW2_DOWNLOAD_STATE state{};
  return SUCCEEDED(download->get_State(&state)) && state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
}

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
      main_(windows_.addMain(std::make_unique<HostWindow>(options_, bridge_, static_cast<HostWindowOwner&>(*this)))),
      popups_(options_, bridge_, *this, windows_, later_, pages) {
  retries_.useTimerOf(main_.handle());
}

bool WebView2Session::embed() {
  if (!main_.isOpen()) return false;
  bool refusedAtOnce = false;
  const HRESULT environment = createEnvironment(refusedAtOnce);
  if (refusedAtOnce) return false;
  if (FAILED(environment)) failLate(kEnvironmentFailedText, environment);
  // The user may close the window while the browser starts. That is a close
  // like any other: the session comes back empty and the program ends as usual.
  const HRESULT browser = createMainBrowser();
  if (FAILED(browser) && main_.isOpen()) failLate(kControllerFailedText, browser);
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
  pumpMessagesUntil([this, &completion] { return completion->done || !main_.isOpen(); });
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
  if (!environment_ || !main_.isOpen()) return S_OK;
  mainCreation_.reset();
  main_.host().startCreating(*environment_.Get(), main_.handle());
  pumpMessagesUntil([this] { return mainCreation_ || !main_.isOpen(); });
  if (!main_.isOpen()) {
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
  const bool listening = window.host().listen();
  if (isMain) {
    bridgeListening_ = listening;
  } else {
    window.host().followTitle();  // the main window keeps the program's name
  }
  window.host().watchConnection(window.handle(), retries_);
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
  pumpMessagesUntil([this] { return !main_.host().scriptsPending() || !main_.isOpen(); });
}

void WebView2Session::navigate(std::string_view address) {
  address_ = address;
  waitForScripts();
  main_.host().navigate(address);
}

void WebView2Session::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (Question::takeInput(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// ---- the windows' events ----------------------------------------------------

void WebView2Session::newWindowRequested(BrowserHost& opener, ICoreWebView2NewWindowRequestedEventArgs& args) {
  const HostWindow* window = windows_.find([&opener](HostWindow& open) { return &open.host() == &opener; });
  popups_.requested(args, environment_.Get(), window);
}

void WebView2Session::dropLeaves(std::string address, WindowId from) { popups_.openLater(std::move(address), from); }

// The download runs in the browser process, whatever becomes of the browser
// it began in.
void WebView2Session::downloadStarted(ICoreWebView2DownloadOperation& download) {
  downloads_[nextDownload_++ % std::size(downloads_)] = &download;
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

void WebView2Session::userClosed(HostWindow& window) { windows_.userClosed(window); }

void WebView2Session::pageClosed(HostWindow& window) { windows_.pageClosed(window); }

// The set first: the main window takes the popups with it, each closing its
// browser, before its own browser closes.
void WebView2Session::windowDestroyed(HostWindow& window) {
  windows_.gone(window);
  window.host().close();
}

void WebView2Session::browserFailed(HostWindow& window, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // Every browser of the environment reports the same exit; a report
      // from a browser made again since is an old one.
      if (window.host().browserExited()) windows_.crashed(window, kind);
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      windows_.crashed(window, kind);
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // Not a crash: raised again every little while for as long as the page
      // hangs, which a busy machine can cause too. The page may come back;
      // the user decides, and it never counts toward the limit. A page
      // waiting on the user's answer to a question, in any of the windows
      // (which may share one renderer), is not hung at all.
      if (!windows_.waitingForUser()) window.pageUnresponsive();
      break;
    default:
      break;  // BrowserHost passes on no other kind
  }
}

void WebView2Session::hangQuestion(HostWindow& window, bool shown) { windows_.hangQuestion(window, shown); }

void WebView2Session::leaveQuestion(HostWindow& window, bool up) {
  if (up) {
    windows_.questionShown(window);
  } else {
    windows_.questionAnswered(window);
  }
}

// The browser process is gone with every browser it had: the popups close
// (their pages' state died with it), and the main window gets a new
// environment and browser from the same profile, set up as before, back on
// the application.
void WebView2Session::browserProcessExited(HostWindow& window) {
  if (&window != &main_) {
    window.destroy();
    return;
  }
  // The set forgets the windows gone only from the next goOn().
  windows_.forEach([this](HostWindow& open) {
    if (&open != &main_) open.destroy();
  });
  main_.host().close();
  auto start = [this] { return startBrowserAgain(); };
  if (!startAgain(main_, start) || !main_.host().created()) return;  // closed meanwhile: the program ends as usual
  setUpBrowser(main_);
  waitForScripts();
  main_.host().navigate(address_);
}

// A new environment, then the main browser from it; a failed controller
// wants a new environment too (CreateCoreWebView2Controller's remarks).
StepFailure WebView2Session::startBrowserAgain() {
  environment_.Reset();
  bool refusedAtOnce = false;
  HRESULT result = createEnvironment(refusedAtOnce);
  if (FAILED(result)) return {kEnvironmentFailedText, result};
  result = createMainBrowser();
  if (FAILED(result) && main_.isOpen()) return {kControllerFailedText, result};
  return {{}, S_OK};
}

// ---- what the set of windows asks of the shell --------------------------------

void WebView2Session::goOnLater() { later_.post(); }

void WebView2Session::goOn() {
  windows_.goOn();
  popups_.openExternally();
}

void WebView2Session::retriesDue() { retries_.due(); }

// Whatever still downloads stops with the program, the user having chosen
// so: stopped now, while its browser process still runs, rather than left to
// the browsers' end, of which the documentation says nothing.
void WebView2Session::quit() {
  for (const auto& download : downloads_) {
    if (download && running(download)) ignoreFailure(download->Cancel());  // refused: it ends with the browsers
  }
  PostQuitMessage(0);
}

bool WebView2Session::downloadsRunning() const {
  for (const auto& download : downloads_) {
    if (download && running(download)) return true;
  }
  return false;
}

void WebView2Session::askAboutDownloads() {
  if (downloadQuestion_.show(
          main_.handle(),
          {kDownloadsRunningQuestion, kDownloadsRunningDetail, kDownloadsKeepButton, kDownloadsStopButton},
          kDownloadsAnswered)) {
    windows_.questionShown(main_);
    return;
  }
  // The user cannot be asked: the close goes on as without downloads.
  PostMessageW(main_.handle(), kDownloadsAnswered, static_cast<WPARAM>(Answer::second), 0);
}

void WebView2Session::downloadsAnswered(bool stop) {
  downloadQuestion_.hide();
  windows_.questionAnswered(main_);
  windows_.downloadsAnswered(stop);
}

void WebView2Session::recoveriesRanOut(long code) { failLate(kProcessFailedText, static_cast<HRESULT>(code)); }

WebView2Session::~WebView2Session() { destroy(); }

void WebView2Session::destroy() {
  windows_.closeAll();
  environment_.Reset();
}

}  // namespace korvalinde::win32
