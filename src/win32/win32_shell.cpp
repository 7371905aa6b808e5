// Start reading at Win32Shell::create: window, environment, controller, then
// the view's operations, driven by the window procedure once run() loops.
#include "win32_shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "bridge.hpp"
#include "com.hpp"
#include "constants.hpp"
#include "placement.hpp"
#include "text.hpp"
#include "webview2.hpp"
#include "webview2_loader.hpp"

namespace korvalinde::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvalindeWindow";
// Posted to the window when page messages wait in its queue.
constexpr UINT kPageMessagesWaiting = WM_APP + 1;
// The bridge's send function: WebView2's channel to WebMessageReceived, taken
// at document start so that the page cannot swap it.
constexpr std::string_view kBridgeSendExpression =
    "(function (channel) { var post = channel.postMessage.bind(channel);"
    " return function (message) { post(message); }; })(window.chrome.webview)";

// The outcome of one asynchronous creation, shared with its completion
// handler, which can outlive the wait.
template <typename Interface>
struct Completion {
  bool done = false;
  HRESULT result = E_PENDING;
  ComPtr<Interface> value;
};

// WebView2 failed after it had taken the request: nothing the program could
// show would help, so say what failed and end here.
[[noreturn]] void failLate(std::string_view text, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(result));
  std::fprintf(stderr, "%.*s%s\n", static_cast<int>(text.size()), text.data(), code);
  std::fflush(stderr);
  std::exit(kLateFailureStatus);
}

// Dispatches the thread's messages until `ready` holds. A WM_QUIT met on the
// way is put back afterwards, for run() to see.
template <typename Ready>
void pumpMessagesUntil(const Ready& ready) {
  bool quit = false;
  WPARAM quitCode = 0;
  MSG message;
  while (!ready()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;  // only for a bad window filter, and there is none
    if (got == 0) {
      quit = true;
      quitCode = message.wParam;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

// For calls whose failure leaves nothing to do; each caller says why.
void ignoreFailure(HRESULT) {}

}  // namespace

// The top-level window with its WebView2 controller.
class WebView2Window final : public View {
 public:
  explicit WebView2Window(const WindowOptions& options);
  ~WebView2Window() override { destroy(); }
  WebView2Window(const WebView2Window&) = delete;
  WebView2Window& operator=(const WebView2Window&) = delete;

  // Environment, controller and settings; false when no runtime could be had.
  bool embed(const std::string& userDataFolder, bool developerMode);

  bool bind(std::string_view name, StringFunction function) override;
  void addScript(std::string_view script) override;
  void navigate(std::string_view address) override;
  void run() override;
  void destroy() override;

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  bool createEnvironment(const std::string& userDataFolder);
  void createController();
  void switchOffDeveloperFeatures();
  void fitToWindow();
  bool moveFocusIntoBrowser();
  bool listenToPage();
  void queuePageMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  void answerPageMessages();
  void runScript(const std::string& script);

  HWND window_ = nullptr;
  bool keepFocus_ = false;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;
  Bridge bridge_{std::string(kBridgeSendExpression)};
  bool listening_ = false;
  EventRegistrationToken pageMessageToken_{};
  struct PageMessage {
    std::string text;
    std::string topLevelAddress;  // the sending document's, as WebView2 reports it
  };
  std::deque<PageMessage> pageMessages_;
  // Document-creation scripts added but not yet in effect; shared with their
  // completion handlers.
  std::shared_ptr<int> pendingScripts_ = std::make_shared<int>(0);
};

WebView2Window::WebView2Window(const WindowOptions& options) : keepFocus_(options.keepFocus) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Null when the executable has no such icon: the class then gets the default one.
  const auto icon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(options.iconResourceId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hIconSm = icon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  // A failure (the class exists from an earlier window, or cannot be made)
  // shows up as CreateWindowExW failing, if it matters at all.
  RegisterClassExW(&windowClass);

  const auto title = u16(options.title);
  const int width = static_cast<int>(options.width);
  const int height = static_cast<int>(options.height);
  Point origin{CW_USEDEFAULT, CW_USEDEFAULT};
  if (options.centre) {
    origin = centredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width, height);
  }
  window_ = CreateWindowExW(0, kWindowClass, title ? wide(*title) : L"", WS_OVERLAPPEDWINDOW, origin.x, origin.y, width,
                            height, static_cast<HWND>(options.parentWindow), nullptr, instance, this);
  if (!window_) return;
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetFocus(window_);
}

bool WebView2Window::embed(const std::string& userDataFolder, bool developerMode) {
  if (!window_ || !createEnvironment(userDataFolder)) return false;
  // The user may close the window while the browser starts. That is a close
  // like any other: the view comes back empty and the program ends as usual.
  if (window_) createController();
  if (!controller_) return true;
  fitToWindow();
  if (!developerMode) switchOffDeveloperFeatures();
  // The window was activated before the browser existed to take the focus.
  if (keepFocus_ && GetFocus() == window_) moveFocusIntoBrowser();
  return true;
}

bool WebView2Window::createEnvironment(const std::string& userDataFolder) {
  const auto folder = u16(userDataFolder);
  if (!folder) return false;  // no folder can be named with a NUL; as good as no runtime
  auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
  const auto handler = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [completion](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        if (completion->done) return S_OK;  // only the first answer counts
        completion->done = true;
        completion->result = result;
        completion->value = environment;
        return S_OK;
      });
  if (FAILED(createWebViewEnvironment(wide(*folder), handler.Get()))) {
    completion->done = true;  // refused at once: any answer still to come is ignored
    return false;
  }
  pumpMessagesUntil([&completion] { return completion->done; });
  if (!completion->done) return false;
  if (FAILED(completion->result) || !completion->value) {
    failLate(kEnvironmentFailedText, FAILED(completion->result) ? completion->result : E_POINTER);
  }
  environment_.Swap(completion->value);
  return true;
}

void WebView2Window::createController() {
  auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
  const auto handler = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [completion](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        if (completion->done) return S_OK;
        completion->done = true;
        completion->result = result;
        completion->value = controller;
        return S_OK;
      });
  const HRESULT started = environment_->CreateCoreWebView2Controller(window_, handler.Get());
  if (FAILED(started)) {
    completion->done = true;
    failLate(kControllerFailedText, started);
  }
  pumpMessagesUntil([&completion] { return completion->done; });
  // Closed meanwhile: WebView2 answers E_ABORT, which is no failure of its own.
  if (!window_) return;
  HRESULT result = completion->done ? completion->result : E_ABORT;
  if (SUCCEEDED(result) && !completion->value) result = E_POINTER;
  if (SUCCEEDED(result)) result = completion->value->get_CoreWebView2(&webView_);
  if (SUCCEEDED(result) && !webView_) result = E_POINTER;
  if (FAILED(result)) failLate(kControllerFailedText, result);
  controller_.Swap(completion->value);
}

void WebView2Window::switchOffDeveloperFeatures() {
  ComPtr<ICoreWebView2Settings> settings;
  // Without the settings object the runtime's defaults stay; there is no
  // other way to reach these switches.
  if (FAILED(webView_->get_Settings(&settings)) || !settings) return;
  // Each switch on its own: a refused one keeps the runtime's default and
  // leaves the other still worth setting.
  ignoreFailure(settings->put_AreDevToolsEnabled(FALSE));
  ignoreFailure(settings->put_AreDefaultContextMenusEnabled(FALSE));
}

void WebView2Window::fitToWindow() {
  RECT client{};
  if (!controller_ || !GetClientRect(window_, &client)) return;
  // A refused size leaves the old one until the next WM_SIZE.
  ignoreFailure(controller_->put_Bounds(client));
}

bool WebView2Window::moveFocusIntoBrowser() {
  return controller_ && SUCCEEDED(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
}

LRESULT CALLBACK WebView2Window::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<WebView2Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handleMessage(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT WebView2Window::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      fitToWindow();
      break;
    case WM_MOVE:
    case WM_MOVING:
      // Only tells the browser where its popups belong; nothing to do if refused.
      if (controller_) ignoreFailure(controller_->NotifyParentWindowPositionChanged());
      break;
    case WM_ACTIVATE:
      // The default handling would put the focus on the frame window instead.
      if (LOWORD(wParam) != WA_INACTIVE && keepFocus_ && moveFocusIntoBrowser()) return 0;
      break;
    case kPageMessagesWaiting:
      answerPageMessages();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool WebView2Window::bind(std::string_view name, StringFunction function) {
  if (!webView_ || !listenToPage()) return false;
  addScript(bridge_.bind(name, std::move(function)));
  return true;
}

bool WebView2Window::listenToPage() {
  if (listening_) return true;
  const auto handler = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        queuePageMessage(args);
        return S_OK;
      });
  if (FAILED(webView_->add_WebMessageReceived(handler.Get(), &pageMessageToken_))) return false;
  listening_ = true;
  return true;
}

// WebView2 raises this for the top-level document only; frames relay their
// calls through it.
void WebView2Window::queuePageMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString text;
  // Anything but a string is not the bridge's.
  if (!args || FAILED(args->TryGetWebMessageAsString(text.put())) || !text.get()) return;
  CoTaskString source;
  // A sender whose address cannot be had counts as a page of another origin.
  std::string sender;
  if (SUCCEEDED(args->get_Source(source.put())) && source.get()) sender = u8(narrowView(source.get()));
  pageMessages_.push_back({u8(narrowView(text.get())), std::move(sender)});
  // The call runs from the message loop, not in this handler: a bound function
  // may wait or show a window, which would re-enter WebView2.
  // Should the thread's queue be full, the next message's notice takes this one along.
  if (window_) PostMessageW(window_, kPageMessagesWaiting, 0, 0);
}

void WebView2Window::answerPageMessages() {
  while (!pageMessages_.empty()) {
    const PageMessage message = std::move(pageMessages_.front());
    pageMessages_.pop_front();
    if (const auto script = bridge_.handle(message.text, message.topLevelAddress)) runScript(*script);
  }
}

void WebView2Window::runScript(const std::string& script) {
  const auto code = u16(script);
  // The bridge escapes every NUL, so `code` is always there; without a view
  // there is no page left to answer.
  if (!webView_ || !code) return;
  const auto ignoreResult =
      makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
  // Refused when the page is gone or going; its promise goes with it.
  ignoreFailure(webView_->ExecuteScript(wide(*code), ignoreResult.Get()));
}

void WebView2Window::addScript(std::string_view script) {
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

void WebView2Window::navigate(std::string_view address) {
  // The first document must already get every script added so far.
  pumpMessagesUntil([this] { return *pendingScripts_ == 0 || window_ == nullptr; });
  const auto target = u16(address);
  if (!webView_ || !target) return;
  // Refused: the window stays empty; there is no other address to try.
  ignoreFailure(webView_->Navigate(wide(*target)));
}

void WebView2Window::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WebView2Window::destroy() {
  if (window_) DestroyWindow(window_);  // clears window_ on WM_NCDESTROY
  window_ = nullptr;
  if (controller_) {
    // Failures below mean the browser is already gone; releasing is all that is left.
    if (listening_ && webView_) ignoreFailure(webView_->remove_WebMessageReceived(pageMessageToken_));
    listening_ = false;
    ignoreFailure(controller_->Close());
  }
  webView_.Reset();
  controller_.Reset();
  environment_.Reset();
  pageMessages_.clear();
}

Win32Shell::Win32Shell() = default;
Win32Shell::~Win32Shell() = default;

std::unique_ptr<View> Win32Shell::create(const WindowOptions& options) {
  auto window = std::make_unique<WebView2Window>(options);
  if (window->embed(options.userDataFolder, options.developerMode)) return window;
  emptyWindow_ = std::move(window);
  return nullptr;
}

}  // namespace korvalinde::win32
