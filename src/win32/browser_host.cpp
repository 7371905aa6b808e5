// Start reading at BrowserHost::startCreating: the controller, then what the
// window and the shell ask of it, then the engine's events.
#include "win32/browser_host.hpp"

#include <string_view>

#include "core/origin.hpp"
#include "core/text.hpp"
#include "win32/messages.hpp"
#include "win32/user_input.hpp"

namespace korvalinde::win32 {
namespace {

// Where a window's page goes when the window closes: nowhere, once the page agreed.
constexpr std::wstring_view kBlankAddress = L"about:blank";

}  // namespace

void BrowserHost::startCreating(ICoreWebView2Environment& environment, HWND window) {
  window_ = window;
  creating_ = true;
  const auto handler = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [link = link_](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        // Closed meanwhile, or answered before: nothing waits for this any more.
        if (link->host && link->host->creating_) link->host->finishCreating(result, controller);
        return S_OK;
      });
  const HRESULT started = environment.CreateCoreWebView2Controller(window, handler.Get());
  // Refused at once: any answer still to come is ignored.
  if (FAILED(started) && creating_) finishCreating(started, nullptr);
}

void BrowserHost::finishCreating(HRESULT result, ICoreWebView2Controller* controller) {
  creating_ = false;
  ComPtr<ICoreWebView2Controller> kept{controller};
  if (SUCCEEDED(result) && !kept) result = E_POINTER;
  if (SUCCEEDED(result)) result = kept->get_CoreWebView2(&webView_);
  if (SUCCEEDED(result) && !webView_) result = E_POINTER;
  if (SUCCEEDED(result)) {
    controller_.Swap(kept);
  } else {
    webView_.Reset();
  }
  events_.browserCreated(*this, result);
}

void BrowserHost::switchOffDeveloperFeatures() {
  ComPtr<ICoreWebView2Settings> settings;
  // Without the settings object the runtime's defaults stay; there is no
  // other way to reach these switches.
  if (!webView_ || FAILED(webView_->get_Settings(&settings)) || !settings) return;
  // Each switch on its own: a refused one keeps the runtime's default and
  // leaves the other still worth setting.
  ignoreFailure(settings->put_AreDevToolsEnabled(FALSE));
  ignoreFailure(settings->put_AreDefaultContextMenusEnabled(FALSE));
}

void BrowserHost::fitTo(HWND window) {
  RECT client{};
  if (!controller_ || !GetClientRect(window, &client)) return;
  // A refused size leaves the old one until the next WM_SIZE.
  ignoreFailure(controller_->put_Bounds(client));
}

void BrowserHost::setVisible(bool visible) {
  // Refused: the browser keeps rendering unseen, or stays blank until the next change.
  if (controller_) ignoreFailure(controller_->put_IsVisible(visible ? TRUE : FALSE));
}

bool BrowserHost::moveFocus() {
  return controller_ && SUCCEEDED(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
}

bool BrowserHost::containsFullScreenElement() const {
  BOOL contains = FALSE;
  // Unreadable: the window keeps its frame, where the page can still be seen.
  return webView_ && SUCCEEDED(webView_->get_ContainsFullScreenElement(&contains)) && contains;
}

void BrowserHost::parentMoved() {
  // Only tells the browser where its popups belong; nothing to do if refused.
  if (controller_) ignoreFailure(controller_->NotifyParentWindowPositionChanged());
}

bool BrowserHost::listen() {
  if (listening_) return true;
  if (!webView_) return false;
  const auto pageMessage = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        queuePageMessage(args);
        return S_OK;
      });
  // Not removed one by one: closing the controller lets go of every handler.
  EventRegistrationToken token{};
  if (FAILED(webView_->add_WebMessageReceived(pageMessage.Get(), &token))) return false;
  listening_ = true;

  // Each of the following may be refused by a runtime in trouble; the
  // browser then keeps WebView2's own handling of that event.
  const auto newWindow = makeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
        if (args) events_.newWindowRequested(*this, *args);
        return S_OK;
      });
  ignoreFailure(webView_->add_NewWindowRequested(newWindow.Get(), &token));
  const auto failure = makeHandler<ICoreWebView2ProcessFailedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
        reportFailure(args);
        return S_OK;
      });
  ignoreFailure(webView_->add_ProcessFailed(failure.Get(), &token));
  // Closed from the message loop: the controller must not close inside its
  // own event. The main window's page asks too (WebView2 raises this there
  // until the user navigates): which windows a page may close is the set of
  // windows' rule. Handled either way, on purpose: what WebView2 does with a
  // request nobody handles is not written anywhere.
  const auto closeRequest =
      makeHandler<ICoreWebView2WindowCloseRequestedEventHandler>([this](ICoreWebView2*, IUnknown*) -> HRESULT {
        if (IsWindow(window_)) PostMessageW(window_, kPageClosed, 0, 0);
        return S_OK;
      });
  ignoreFailure(webView_->add_WindowCloseRequested(closeRequest.Get(), &token));
  // Raised both ways; the window reads the state when it gets the notice.
  const auto fullScreen = makeHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
      [this](ICoreWebView2*, IUnknown*) -> HRESULT {
        if (IsWindow(window_)) PostMessageW(window_, kFullScreenChanged, 0, 0);
        return S_OK;
      });
  ignoreFailure(webView_->add_ContainsFullScreenElementChanged(fullScreen.Get(), &token));
  // A runtime before build 902 has no download events: its downloads stay
  // the runtime's own, as they always were.
  ComPtr<ICoreWebView2_4> downloads;
  if (SUCCEEDED(webView_.As(&downloads))) {
    const auto download = makeHandler<ICoreWebView2DownloadStartingEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
          if (args) downloadStarting(*args);
          return S_OK;
        });
    ignoreFailure(downloads->add_DownloadStarting(download.Get(), &token));
  }
  watchLeaving();
  return true;
}

// WebView2 raises this for the top-level document only; frames relay their
// calls through it. The bridge decides from the sending document's address
// whether the call may run.
void BrowserHost::queuePageMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString text;
  // Anything but a string is not the bridge's.
  if (!args || FAILED(args->TryGetWebMessageAsString(text.put())) || !text.get()) return;
  CoTaskString source;
  // A sender whose address cannot be had counts as a page of another origin.
  std::string sender;
  if (SUCCEEDED(args->get_Source(source.put())) && source.get()) sender = u8(narrowView(source.get()));
  inbox_.push_back({u8(narrowView(text.get())), std::move(sender)});
  // The call runs from the message loop, not in this handler: a bound function
  // may wait or show a window, which would re-enter WebView2. One notice at a
  // time: posted messages come before input, so a notice for each of a flood
  // of page messages would keep the window's own input waiting behind them.
  // Should the thread's queue be full, the next page message posts it.
  if (!noticePosted_ && IsWindow(window_)) noticePosted_ = PostMessageW(window_, kPageMessagesWaiting, 0, 0) != 0;
}

// Every call waiting is answered, and all the answers go to the page as one message.
void BrowserHost::answerPageMessages() {
  noticePosted_ = false;
  takeWaitingUserInput();  // the presses before the calls, first
  // Taken out first: a bound function may pump messages (ShellExecuteW can),
  // and a window closed meanwhile closes its host, emptying the inbox, or
  // deletes it. Page messages that come meanwhile get a notice of their own.
  std::deque<PageMessage> waiting;
  waiting.swap(inbox_);
  const std::shared_ptr<Link> link = link_;
  std::vector<Bridge::Answer> answers;
  for (const PageMessage& message : waiting) {
    for (Bridge::Answer& answer : bridge_.handle(message.text, message.topLevelAddress, windowIdOf(this))) {
      answers.push_back(std::move(answer));
    }
    if (link->host != this) return;  // closed meanwhile: no page left to answer
  }
  if (!answers.empty()) postAnswers(answers);
}

// Recovery creates browsers, which waits on the message loop: posted.
void BrowserHost::reportFailure(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (!args || FAILED(args->get_ProcessFailedKind(&kind))) return;  // nothing known to mend
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      if (browserExited_) return;  // told once is enough
      browserExited_ = true;
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      // Only a frame's renderer: the frame shows WebView2's error page and
      // the page itself runs on, with whatever the user typed in it.
      // Reloading would throw that away for a third-party frame (a video, a
      // payment form), and a frame that keeps crashing is no reason to end
      // the program.
      return;
    default:
      return;  // helper processes (GPU, utility and the like): WebView2 restarts those itself
  }
  if (IsWindow(window_)) PostMessageW(window_, kBrowserFailed, static_cast<WPARAM>(kind), 0);
}

// The page agreed once the navigation to about:blank starts; the window
// closes once it completed, so that the page's unload and pagehide handlers
// (a last sendBeacon) have run, as in a browser. Any other navigation may be
// a drop's (keepDropOut).
void BrowserHost::watchLeaving() {
  const auto starting = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        if (!args) return S_OK;
        if (leaving_) {
          leavingStarted(*args);
        } else {
          keepDropOut(*args);
        }
        return S_OK;
      });
  const auto completed = makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
        BOOL success = FALSE;
        if (args && SUCCEEDED(args->get_IsSuccess(&success)) && success) shownPage_ = true;
        if (args && leavingStarted_) leavingCompleted(*args);
        return S_OK;
      });
  EventRegistrationToken token{};
  // Refused: closing then waits for a navigation never seen; the window
  // closes at once instead (askToClose() is false).
  if (FAILED(webView_->add_NavigationStarting(starting.Get(), &token))) return;
  if (SUCCEEDED(webView_->add_NavigationCompleted(completed.Get(), &token))) watchingLeaving_ = true;
}

// A runtime may show what the user dropped as the window's own navigation
// (what a dropped link raises is not documented; a dropped file raises
// NewWindowRequested, see Popups). Nothing in the event says "drop"; what is
// known: no page can go to a local file, and a navigation the user started
// while another program's window is the active one was started there, by
// dragging it from that program. A click in the window (a sign-in button)
// makes the window the active one first, so the page keeps its own.
void BrowserHost::keepDropOut(ICoreWebView2NavigationStartingEventArgs& args) {
  CoTaskString uri;
  if (FAILED(args.get_Uri(uri.put())) || !uri.get()) return;
  std::string address = u8(narrowView(uri.get()));
  if (!isLocalFile(address)) {
    BOOL userInitiated = FALSE;
    BOOL redirected = TRUE;
    if (GetForegroundWindow() == window_ || routeDrop(address) != DropRoute::openExternally ||
        FAILED(args.get_IsUserInitiated(&userInitiated)) || !userInitiated ||
        FAILED(args.get_IsRedirected(&redirected)) || redirected) {
      return;
    }
    events_.dropLeaves(std::move(address), windowIdOf(this));
  }
  ignoreFailure(args.put_Cancel(TRUE));  // refused, the window shows it; nothing better to do
}

void BrowserHost::leavingStarted(ICoreWebView2NavigationStartingEventArgs& args) {
  CoTaskString uri;
  if (FAILED(args.get_Uri(uri.put())) || !uri.get() || std::wstring_view{uri.get()} != kBlankAddress) return;
  UINT64 id = 0;
  // Without its id the navigation's end cannot be told apart: closed when it starts.
  if (FAILED(args.get_NavigationId(&id))) {
    agreedToClose();
    return;
  }
  leavingId_ = id;
  leavingStarted_ = true;
}

void BrowserHost::leavingCompleted(ICoreWebView2NavigationCompletedEventArgs& args) {
  UINT64 id = 0;
  if (FAILED(args.get_NavigationId(&id)) || id == leavingId_) agreedToClose();
}

// A window whose first load became a download, having shown no page, was
// opened for the download alone: it closes as after its page's
// window.close() (which only a window a page opened does). The runtime's
// flyout, the only notice of a download on Windows, belongs to the browser
// the download began in and would go with it: it is not shown for this
// download at all; WebView2 documents no way to show it in the opener. The
// download itself goes on in the browser process.
void BrowserHost::downloadStarting(ICoreWebView2DownloadStartingEventArgs& args) {
  ComPtr<ICoreWebView2DownloadOperation> download;
  // Not to be had: the download runs all the same, unasked about at the close.
  if (SUCCEEDED(args.get_DownloadOperation(&download)) && download) events_.downloadStarted(*download.Get());
  if (shownPage_) return;
  ignoreFailure(args.put_Handled(TRUE));  // refused: the flyout shows as the window closes
  if (IsWindow(window_)) PostMessageW(window_, kPageClosed, 0, 0);
}

// Closed from the message loop: the controller must not close inside its own event.
void BrowserHost::agreedToClose() {
  leaving_ = leavingStarted_ = false;
  if (IsWindow(window_)) PostMessageW(window_, kPageAgreedToClose, 0, 0);
}

bool BrowserHost::askToClose() {
  if (!watchingLeaving_ || !webView_) return false;
  // Asked again while the page still asks: the same question, not a close.
  leaving_ = true;
  leavingStarted_ = false;
  return SUCCEEDED(webView_->Navigate(kBlankAddress.data()));
}

void BrowserHost::postAnswers(const std::vector<Bridge::Answer>& answers) {
  const auto text = u16(Bridge::answerText(answers));
  // The bridge escapes every NUL, so `text` is always there; without a view
  // there is no page left to answer.
  if (!webView_ || !text) return;
  // Refused when the page is gone or going; its promises go with it.
  ignoreFailure(webView_->PostWebMessageAsString(wide(*text)));
}

void BrowserHost::addScript(std::string_view script) {
  const auto code = u16(script);
  if (!webView_ || !code) return;  // no view to add to, or text no document could hold
  const auto settled = std::make_shared<bool>(false);
  const auto finish = [link = link_, settled] {
    if (*settled) return;
    *settled = true;
    scriptFinished(*link);
  };
  ++link_->pendingScripts;
  // A script that failed to be added cannot be retried with better luck; the
  // page then lacks it, which navigation must not wait for.
  const auto handler = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [finish](HRESULT, LPCWSTR) -> HRESULT {
        finish();
        return S_OK;
      });
  if (FAILED(webView_->AddScriptToExecuteOnDocumentCreated(wide(*code), handler.Get()))) finish();
}

void BrowserHost::scriptFinished(Link& link) {
  BrowserHost* host = link.host;
  if (--link.pendingScripts != 0 || !host || !host->awaitingScripts_) return;
  host->awaitingScripts_ = false;
  host->events_.scriptsSettled(*host);
}

void BrowserHost::whenScriptsSettled() {
  if (link_->pendingScripts == 0) {
    events_.scriptsSettled(*this);
  } else {
    awaitingScripts_ = true;
  }
}

void BrowserHost::navigate(std::string_view address) {
  const auto target = u16(address);
  if (!webView_ || !target) return;
  // Refused: the window stays empty; there is no other address to try.
  ignoreFailure(webView_->Navigate(wide(*target)));
}

void BrowserHost::reload() {
  // Refused: the page stays as the crash left it; the next failure tries again.
  if (webView_) ignoreFailure(webView_->Reload());
}

void BrowserHost::followTitle() {
  const auto changed =
      makeHandler<ICoreWebView2DocumentTitleChangedEventHandler>([this](ICoreWebView2*, IUnknown*) -> HRESULT {
        showTitle();
        return S_OK;
      });
  EventRegistrationToken token{};
  // Refused: the window keeps the program's name.
  if (webView_) ignoreFailure(webView_->add_DocumentTitleChanged(changed.Get(), &token));
}

void BrowserHost::showTitle() {
  CoTaskString title;
  // Unreadable: the window keeps the title it has.
  if (FAILED(webView_->get_DocumentTitle(title.put())) || !IsWindow(window_)) return;
  if (const auto text = u16(popupTitle(u8(narrowView(title.get()))))) SetWindowTextW(window_, wide(*text));
}

void BrowserHost::watchConnection(HWND window, Retries& retries) {
  // Refused: the engine's own error pages stay, as without this.
  if (webView_) static_cast<void>(connection_.start(*webView_.Get(), window, retries));
}

void BrowserHost::close() {
  connection_.stop();
  // Handlers still to answer belong to this browser; a new one starts afresh.
  const bool wasCreating = creating_;
  const bool wasAwaiting = awaitingScripts_;
  creating_ = awaitingScripts_ = false;
  link_->host = nullptr;
  link_ = std::make_shared<Link>(Link{this});
  if (controller_) {
    ignoreFailure(controller_->Close());  // fails only for a browser already gone
  }
  listening_ = false;
  browserExited_ = false;
  watchingLeaving_ = leaving_ = leavingStarted_ = shownPage_ = false;
  webView_.Reset();
  controller_.Reset();
  inbox_.clear();
  // Whoever waited hears now, with no browser left.
  if (wasCreating) events_.browserCreated(*this, E_ABORT);
  if (wasAwaiting) events_.scriptsSettled(*this);
}

}  // namespace korvalinde::win32
