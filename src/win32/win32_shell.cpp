// Start reading at Win32Shell::create: the main window, the environment every
// browser of the program is created from, then the main browser. The window
// itself is in browser_window.cpp, its browser in browser_host.cpp.
#include "win32_shell.hpp"

#include <string>

#include "async_wait.hpp"
#include "bridge.hpp"
#include "browser_window.hpp"
#include "com.hpp"
#include "constants.hpp"
#include "text.hpp"
#include "webview2.hpp"
#include "webview2_loader.hpp"

namespace korvalinde::win32 {
namespace {

// The bridge's send function: WebView2's channel to WebMessageReceived, taken
// at document start so that the page cannot swap it.
constexpr std::string_view kBridgeSendExpression =
    "(function (channel) { var post = channel.postMessage.bind(channel);"
    " return function (message) { post(message); }; })(window.chrome.webview)";

}  // namespace

// The program's windows and the one environment their browsers share.
class WebView2View final : public View, private WindowOwner {
 public:
  explicit WebView2View(const WindowOptions& options) : main_(options, bridge_, *this) {}
  ~WebView2View() override { destroy(); }
  WebView2View(const WebView2View&) = delete;
  WebView2View& operator=(const WebView2View&) = delete;

  // Environment, controller and settings; false when no runtime could be had.
  bool embed(const std::string& userDataFolder, bool developerMode);

  bool bind(std::string_view name, StringFunction function) override;
  void addScript(std::string_view script) override;
  void navigate(std::string_view address) override;
  void run() override;
  void destroy() override;

 private:
  bool createEnvironment(const std::string& userDataFolder);
  void windowDestroyed(BrowserWindow& window) override;

  Bridge bridge_{std::string(kBridgeSendExpression)};
  ComPtr<ICoreWebView2Environment> environment_;
  BrowserWindow main_;
};

bool WebView2View::embed(const std::string& userDataFolder, bool developerMode) {
  if (!main_.handle() || !createEnvironment(userDataFolder)) return false;
  // The user may close the window while the browser starts. That is a close
  // like any other: the view comes back empty and the program ends as usual.
  if (!main_.handle() || !main_.host().create(*environment_.Get(), main_.handle())) return true;
  main_.host().fitTo(main_.handle());
  if (!developerMode) main_.host().switchOffDeveloperFeatures();
  main_.host().watchConnection(main_.handle());
  // The window was activated before the browser existed to take the focus.
  main_.takeFocus();
  return true;
}

bool WebView2View::createEnvironment(const std::string& userDataFolder) {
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

bool WebView2View::bind(std::string_view name, StringFunction function) {
  if (!main_.host().created() || !main_.host().listenToPage(main_.handle())) return false;
  addScript(bridge_.bind(name, std::move(function)));
  return true;
}

void WebView2View::addScript(std::string_view script) { main_.host().addScript(script); }

void WebView2View::navigate(std::string_view address) {
  // The first document must already get every script added so far.
  pumpMessagesUntil([this] { return !main_.host().scriptsPending() || main_.handle() == nullptr; });
  main_.host().navigate(address);
}

void WebView2View::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WebView2View::windowDestroyed(BrowserWindow&) { PostQuitMessage(0); }

void WebView2View::destroy() {
  main_.destroy();
  environment_.Reset();
}

Win32Shell::Win32Shell() = default;
Win32Shell::~Win32Shell() = default;

std::unique_ptr<View> Win32Shell::create(const WindowOptions& options) {
  auto view = std::make_unique<WebView2View>(options);
  if (view->embed(options.userDataFolder, options.developerMode)) return view;
  emptyWindow_ = std::move(view);
  return nullptr;
}

}  // namespace korvalinde::win32
