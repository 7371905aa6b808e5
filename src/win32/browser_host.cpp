// Start reading at BrowserHost::create: the controller, then what the window
// and the shell ask of it.
#include "browser_host.hpp"

#include "async_wait.hpp"
#include "constants.hpp"
#include "text.hpp"

namespace korvalinde::win32 {

bool BrowserHost::create(ICoreWebView2Environment& environment, HWND window) {
  auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
  const auto handler = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [completion](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        if (completion->done) return S_OK;  // only the first answer counts
        completion->done = true;
        completion->result = result;
        completion->value = controller;
        return S_OK;
      });
  const HRESULT started = environment.CreateCoreWebView2Controller(window, handler.Get());
  if (FAILED(started)) {
    completion->done = true;
    failLate(kControllerFailedText, started);
  }
  pumpMessagesUntil([&completion] { return completion->done; });
  // Closed meanwhile: WebView2 answers E_ABORT, which is no failure of its own.
  if (!IsWindow(window)) return false;
  HRESULT result = completion->done ? completion->result : E_ABORT;
  if (SUCCEEDED(result) && !completion->value) result = E_POINTER;
  if (SUCCEEDED(result)) result = completion->value->get_CoreWebView2(&webView_);
  if (SUCCEEDED(result) && !webView_) result = E_POINTER;
  if (FAILED(result)) failLate(kControllerFailedText, result);
  controller_.Swap(completion->value);
  return true;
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

bool BrowserHost::moveFocus() {
  return controller_ && SUCCEEDED(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
}

void BrowserHost::parentMoved() {
  // Only tells the browser where its popups belong; nothing to do if refused.
  if (controller_) ignoreFailure(controller_->NotifyParentWindowPositionChanged());
}

bool BrowserHost::listenToPage(HWND window) {
  if (listening_) return true;
  if (!webView_) return false;
  const auto handler = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        queuePageMessage(args);
        return S_OK;
      });
  if (FAILED(webView_->add_WebMessageReceived(handler.Get(), &pageMessageToken_))) return false;
  window_ = window;
  listening_ = true;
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
  pageMessages_.push_back({u8(narrowView(text.get())), std::move(sender)});
  // The call runs from the message loop, not in this handler: a bound function
  // may wait or show a window, which would re-enter WebView2. One notice at a
  // time: posted messages come before input, so a notice for each of a flood
  // of page messages would keep the window's own input waiting behind them.
  // Should the thread's queue be full, the next page message posts it.
  if (!noticePosted_ && IsWindow(window_)) noticePosted_ = PostMessageW(window_, kPageMessagesWaiting, 0, 0) != 0;
}

// Every call waiting is answered, and all the answers go to the page as one script.
void BrowserHost::answerPageMessages() {
  noticePosted_ = false;
  std::string answers;
  for (; !pageMessages_.empty(); pageMessages_.pop_front()) {
    const PageMessage& message = pageMessages_.front();
    if (const auto script = bridge_.handle(message.text, message.topLevelAddress)) {
      if (!answers.empty()) answers += '\n';
      answers += *script;
    }
  }
  if (!answers.empty()) runScript(answers);
}

void BrowserHost::runScript(const std::string& script) {
  const auto code = u16(script);
  // The bridge escapes every NUL, so `code` is always there; without a view
  // there is no page left to answer.
  if (!webView_ || !code) return;
  const auto ignoreResult =
      makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
  // Refused when the page is gone or going; its promise goes with it.
  ignoreFailure(webView_->ExecuteScript(wide(*code), ignoreResult.Get()));
}

void BrowserHost::addScript(std::string_view script) {
  const auto code = u16(script);
  if (!webView_ || !code) return;  // no view to add to, or text no document could hold
  const auto pending = pendingScripts_;
  const auto settled = std::make_shared<bool>(false);
  const auto finish = [pending, settled] {
    if (*settled) return;
    *settled = true;
    --*pending;
  };
  ++*pending;
  // A script that failed to be added cannot be retried with better luck; the
  // page then lacks it, which navigation must not wait for.
  const auto handler = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [finish](HRESULT, LPCWSTR) -> HRESULT {
        finish();
        return S_OK;
      });
  if (FAILED(webView_->AddScriptToExecuteOnDocumentCreated(wide(*code), handler.Get()))) finish();
}

void BrowserHost::navigate(std::string_view address) {
  const auto target = u16(address);
  if (!webView_ || !target) return;
  // Refused: the window stays empty; there is no other address to try.
  ignoreFailure(webView_->Navigate(wide(*target)));
}

void BrowserHost::watchConnection(HWND window) {
  // Refused: the engine's own error pages stay, as without this.
  if (webView_) static_cast<void>(connection_.start(*webView_.Get(), window));
}

void BrowserHost::close() {
  connection_.stop();
  if (controller_) {
    // Failures below mean the browser is already gone; releasing is all that is left.
    if (listening_ && webView_) ignoreFailure(webView_->remove_WebMessageReceived(pageMessageToken_));
    ignoreFailure(controller_->Close());
  }
  listening_ = false;
  webView_.Reset();
  controller_.Reset();
  pageMessages_.clear();
}

}  // namespace korvalinde::win32
