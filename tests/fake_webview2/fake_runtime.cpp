// A stand-in for the WebView2 Runtime's EmbeddedBrowserWebView.dll, found by
// the program's own loader where the real one would be. It renders nothing:
// it records each call (call_log.hpp), answers like the runtime, and plays
// the page's part of the bridge by posting the messages that
// KORVALINDE_FAKE_WEBVIEW2_CALLS lists once the program has navigated.
//
// Knobs (environment, read only here):
//   KORVALINDE_FAKE_WEBVIEW2_LOG                the log file
//   KORVALINDE_FAKE_WEBVIEW2_REFUSE             HRESULT the export returns at once
//   KORVALINDE_FAKE_WEBVIEW2_ENVIRONMENT_RESULT HRESULT of the environment completion
//   KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_RESULT  HRESULT of the controller completion
//   KORVALINDE_FAKE_WEBVIEW2_LATER_RESULT       HRESULT of every creation of its kind after the
//                                               first (a browser made again, a popup's)
//   KORVALINDE_FAKE_WEBVIEW2_SYNC               1: completions run inside the call
//   KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_HOLD    1: the controller waits until its parent window
//                                               is gone, then answers E_ABORT as the runtime does;
//                                               never: it never answers
//   KORVALINDE_FAKE_WEBVIEW2_CALLS              lines "[key=value ...] name <JSON argument array>", posted by
//                                               every page the program shows; source=ADDRESS: the sending
//                                               document's address that the message reports (default: the
//                                               page's own); frame=1, activation=N, document=ID, origin=O:
//                                               what the bind script says of a relayed call, the user's
//                                               activation and its document's origin (default: the source)
//   KORVALINDE_FAKE_WEBVIEW2_EVENTS             a file of events to raise, read while the
//                                               program runs (raised_events.hpp)
//   KORVALINDE_FAKE_WEBVIEW2_NAVIGATION_FAILS   see navigation.hpp
//   KORVALINDE_FAKE_WEBVIEW2_HELD_AFTER_EXIT    "80070020,refuse:80004005": the results of the
//                                               environment requests that follow a browser
//                                               process exit, in order (refuse: returned at once),
//                                               then S_OK; the dying process may still hold the
//                                               profile folder, its resources are released only
//                                               when BrowserProcessExited says so, in no
//                                               guaranteed order (concepts: process-related events)
//   KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_AFTER_EXIT  the same for the controller requests; they
//                                               "may fail transiently", and a new environment
//                                               is the advice (CreateCoreWebView2Controller)
//   KORVALINDE_FAKE_WEBVIEW2_UNHANDLED_CLOSE,
//   KORVALINDE_FAKE_WEBVIEW2_DROP               see raised_events.hpp
//   KORVALINDE_FAKE_WEBVIEW2_BEFOREUNLOAD,
//   KORVALINDE_FAKE_WEBVIEW2_UNRESPONSIVE_INTERVAL  see page_state.hpp
#include <windows.h>

#include <objbase.h>

#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_window.hpp"
#include "call_log.hpp"
#include "com_object.hpp"
#include "downloads.hpp"
#include "navigation.hpp"
#include "page_state.hpp"
#include "raised_events.hpp"
#include "slot_names.hpp"
#include "task_queue.hpp"

namespace fake {
namespace {

using namespace std::string_view_literals;
static_assert(countOf(kEnvironmentSlots) == 8 && countOf(kControllerSlots) == 26 && countOf(kWebViewSlots) == 77 &&
              countOf(kSettingsSlots) == 21 && countOf(kMessageArgsSlots) == 6);
static_assert(kControllerSlots[6] == "put_Bounds"sv && kControllerSlots[25] == "get_CoreWebView2"sv);
static_assert(kWebViewSlots[27] == "AddScriptToExecuteOnDocumentCreated"sv && kWebViewSlots[29] == "ExecuteScript"sv &&
              kWebViewSlots[34] == "add_WebMessageReceived"sv && kWebViewSlots[60] == "remove_WindowCloseRequested"sv &&
              kWebViewSlots[67] == "get_Environment"sv && kWebViewSlots[75] == "add_DownloadStarting"sv);
static_assert(kSettingsSlots[12] == "put_AreDevToolsEnabled"sv &&
              kSettingsSlots[14] == "put_AreDefaultContextMenusEnabled"sv);

// IIDs of the fact sheet.
constexpr GUID kEnvironmentIid = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
constexpr GUID kControllerIid = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
constexpr GUID kWebViewIid = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
constexpr GUID kSettingsIid = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
constexpr GUID kMessageArgsIid = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
// ICoreWebView2_2, _3 and _4, each deriving from the one before.
constexpr GUID kWebView2Iid = {0x9e8f0cf8, 0xe670, 0x4b5e, {0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c}};
constexpr GUID kWebView3Iid = {0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}};
constexpr GUID kWebView4Iid = {0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
constexpr const GUID* kLaterWebViewIids[] = {&kWebView2Iid, &kWebView3Iid, &kWebView4Iid, nullptr};
// ICoreWebView2_4 came with the SDK of build 902: an API works on a runtime
// whose build (the version's third part) is at least the SDK's (concepts:
// versioning).
constexpr unsigned long kDownloadEventsBuild = 902;

LPWSTR coTaskCopy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  return copy;
}

std::string handle(const void* value) { return hexValue(reinterpret_cast<std::uintptr_t>(value)); }

std::wstring ownPath();

// The version this runtime was installed as: the name of the folder the
// loader found it in (<folder>\<version>\EBWebView\x64\this DLL).
std::wstring version() {
  const std::wstring path = ownPath();
  std::size_t end = path.size();
  for (int up = 0; up < 3 && end != std::wstring::npos && end > 0; ++up) end = path.rfind(L'\\', end - 1);
  if (end == std::wstring::npos || end == 0) return L"";
  const std::size_t begin = path.rfind(L'\\', end - 1) + 1;
  return path.substr(begin, end - begin);
}

unsigned long build() {
  const std::wstring text = version();
  const std::size_t first = text.find(L'.');
  const std::size_t second = first == std::wstring::npos ? first : text.find(L'.', first + 1);
  return second == std::wstring::npos ? 0 : std::wcstoul(text.c_str() + second + 1, nullptr, 10);
}

// ---- objects ---------------------------------------------------------------

struct Settings {
  Object base;
  BOOL values[kSettingCount] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
};

struct WebView {
  Object base;
  Settings* settings = nullptr;
  std::vector<std::wstring> scripts;
  std::wstring source = L"about:blank";
  std::wstring title;
  bool navigated = false;
  int scriptsInFlight = 0;  // added, completion not yet called
  unsigned nextCallId = 1;  // of the page's bridge calls
  BOOL fullScreen = FALSE;  // an element of the page is full screen
};

struct Controller {
  Object base;
  HWND parent = nullptr;
  RECT bounds{};
  BOOL visible = TRUE;
  double zoom = 1.0;
  bool closed = false;
  WebView* webView = nullptr;
  HWND browser = nullptr;  // the browser's own window (browser_window.hpp)
};

struct MessageArgs {
  Object base;
  std::wstring source;
  std::wstring message;
};

HRESULT laterResult() { return hresultKnob(L"KORVALINDE_FAKE_WEBVIEW2_LATER_RESULT").value_or(S_OK); }

// Every controller made, in order: the n-th is browser n of the log.
std::vector<Controller*>& controllers() {
  static auto* made = new std::vector<Controller*>;
  return *made;
}

Settings* newSettings();
WebView* newWebView();
Controller* newController(HWND parent);
MessageArgs* newMessageArgs(std::wstring source, std::wstring message);

// ---- settings ----------------------------------------------------------------

template <std::size_t Index>
HRESULT STDMETHODCALLTYPE getSetting(Settings* self, BOOL* value) {
  objectEntry(kSettingsSlots[3 + 2 * Index], &self->base).write();
  if (value == nullptr) return E_POINTER;
  *value = self->values[Index];
  return S_OK;
}

template <std::size_t Index>
HRESULT STDMETHODCALLTYPE putSetting(Settings* self, BOOL value) {
  objectEntry(kSettingsSlots[4 + 2 * Index], &self->base).number("value", value).write();
  self->values[Index] = value;
  return S_OK;
}

template <std::size_t... Indexes>
void setSettings(Table& table, std::index_sequence<Indexes...>) {
  (setSlot(table, 3 + 2 * Indexes, &getSetting<Indexes>), ...);
  (setSlot(table, 4 + 2 * Indexes, &putSetting<Indexes>), ...);
}

Settings* newSettings() {
  static const Table table = [] {
    auto t = baseTable<countOf(kSettingsSlots)>();
    setSettings(t, std::make_index_sequence<kSettingCount>{});
    return t;
  }();
  return make<Settings>(table, "ICoreWebView2Settings", kSettingsSlots, kSettingsIid);
}

// ---- web message arguments -------------------------------------------------

HRESULT STDMETHODCALLTYPE argsGetSource(MessageArgs* self, LPWSTR* source) {
  Entry("get_Source").text("object", "ICoreWebView2WebMessageReceivedEventArgs").write();
  if (source == nullptr) return E_POINTER;
  *source = coTaskCopy(self->source);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsGetJson(MessageArgs* self, LPWSTR* json) {
  Entry("get_WebMessageAsJson").write();
  if (json == nullptr) return E_POINTER;
  *json = coTaskCopy(wide(jsonString(utf8(self->message.c_str()))));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsTryGetString(MessageArgs* self, LPWSTR* message) {
  Entry("TryGetWebMessageAsString").write();
  if (message == nullptr) return E_POINTER;
  *message = coTaskCopy(self->message);
  return S_OK;
}

MessageArgs* newMessageArgs(std::wstring source, std::wstring message) {
  static const Table table = [] {
    auto t = baseTable<countOf(kMessageArgsSlots)>();
    setSlot(t, 3, &argsGetSource);
    setSlot(t, 4, &argsGetJson);
    setSlot(t, 5, &argsTryGetString);
    return t;
  }();
  auto* args = make<MessageArgs>(table, "ICoreWebView2WebMessageReceivedEventArgs", kMessageArgsSlots, kMessageArgsIid);
  args->source = std::move(source);
  args->message = std::move(message);
  return args;
}

// ---- the page's side of the bridge -------------------------------------------

// The page learns its token by running the bind script (the first script the
// program adds). As the build ships it, each value the program fills in
// stands in parentheses: the token is the one 32-digit hex string assigned
// to a name, "=(\"…\")" (the relay's secret, the other one, is added to a text).
std::string pageToken(const WebView* self) {
  if (self->scripts.empty()) return {};
  const std::string script = utf8(self->scripts.front().c_str());
  constexpr std::size_t kLength = 32;
  for (std::size_t at = script.find("=(\""); at != std::string::npos; at = script.find("=(\"", at + 1)) {
    const std::size_t begin = at + 3;
    if (begin + kLength + 2 > script.size()) break;
    if (script.compare(begin + kLength, 2, "\")") != 0) continue;
    const std::string candidate = script.substr(begin, kLength);
    if (candidate.find_first_not_of("0123456789abcdef") == std::string::npos) return candidate;
  }
  return {};
}

std::vector<std::string> pageCalls() {
  std::vector<std::string> calls;
  const auto configured = knob(L"KORVALINDE_FAKE_WEBVIEW2_CALLS");
  if (!configured) return calls;
  const std::string text = utf8(configured->c_str());
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) calls.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return calls;
}

// One page call of KORVALINDE_FAKE_WEBVIEW2_CALLS.
struct PageCall {
  std::string source;  // empty: the navigated address
  std::string origin;  // empty: the source's
  std::string fields;  // what the bind script adds after the token: ',"frame":true,...'
  std::string name;
  std::string args;
};

// "source=https://y activation=2 klOpenExternal [\"https://x\"]": the settings come first,
// each with a "=", then the function's name and its JSON argument array.
PageCall parsePageCall(const std::string& line) {
  PageCall call;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = line.find(' ', at);
    const std::string word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) break;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "source") {
      call.source = value;
    } else if (key == "origin") {
      call.origin = value;
    } else if (key == "frame") {
      call.fields += ",\"frame\":" + std::string{value == "1" ? "true" : "false"};
    } else if (key == "activation") {
      call.fields += ",\"activation\":" + value;
    } else if (key == "document") {
      call.fields += ",\"document\":" + jsonString(value);
    }
    if (end == std::string::npos) return call;
    at = end + 1;
  }
  const std::size_t space = line.find(' ', at);
  call.name = line.substr(at, space == std::string::npos ? std::string::npos : space - at);
  call.args = space == std::string::npos ? "[]" : line.substr(space + 1);
  return call;
}

// The message the bind script would send for `call`.
std::string bridgeMessage(const PageCall& call, unsigned id, const std::string& token, const std::string& origin) {
  return "{\"token\":" + jsonString(token) + ",\"calls\":[{\"id\":" + std::to_string(id) +
         ",\"name\":" + jsonString(call.name) + ",\"args\":" + jsonString(call.args) + call.fields +
         ",\"origin\":" + jsonString(call.origin.empty() ? origin : call.origin) + "}]}";
}

void postPageMessage(WebView* self, std::string message, std::wstring source) {
  later([self, message = std::move(message), source = std::move(source)] {
    objectEntry("postMessage", &self->base).text("message", message).write();
    auto* args = newMessageArgs(source, wide(message));
    const auto registered = self->base.handlers["WebMessageReceived"];  // a copy: handlers may change meanwhile
    for (const auto& [token, handler] : registered) {
      objectEntry("invoke", &self->base).text("handler", "WebMessageReceived").write();
      ProgramObject{handler}.invoke(static_cast<void*>(self), static_cast<void*>(args));
    }
    release(&args->base);
  });
}

}  // namespace

// The bind script's message for one line of KORVALINDE_FAKE_WEBVIEW2_CALLS' form.
void postPageCall(Object* webView, const std::string& line) {
  auto* self = reinterpret_cast<WebView*>(webView);
  const PageCall call = parsePageCall(line);
  std::wstring source = call.source.empty() ? self->source : wide(call.source);
  std::string message = bridgeMessage(call, self->nextCallId++, pageToken(self), utf8(source.c_str()));
  postPageMessage(self, std::move(message), std::move(source));
}

namespace {

// ---- ICoreWebView2 -------------------------------------------------------------

HRESULT STDMETHODCALLTYPE getSettings(WebView* self, void** settings) {
  objectEntry("get_Settings", &self->base).write();
  if (settings == nullptr) return E_POINTER;
  if (self->settings == nullptr) {
    self->settings = newSettings();
    self->settings->base.view = self->base.view;
  } else {
    addRef(&self->settings->base);
  }
  *settings = self->settings;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getSource(WebView* self, LPWSTR* source) {
  Entry("get_Source").text("object", "ICoreWebView2").write();
  if (source == nullptr) return E_POINTER;
  *source = coTaskCopy(self->source);
  return S_OK;
}

// The first page a web view shows plays the page calls.
void showPage(WebView* self, std::wstring address) {
  self->source = std::move(address);
  if (self->navigated) return;
  self->navigated = true;
  for (const auto& line : pageCalls()) postPageCall(&self->base, line);
}

HRESULT STDMETHODCALLTYPE navigate(WebView* self, LPCWSTR address) {
  objectEntry("Navigate", &self->base)
      .text("address", address)
      .number("tick", static_cast<long long>(GetTickCount64()))
      .write();
  if (address == nullptr) return E_INVALIDARG;
  std::wstring target{address};
  const auto go = [self, target] {
    raiseNavigation(&self->base, target);
    showPage(self, target);
  };
  if (!self->navigated) {
    go();
    return S_OK;
  }
  // The page is asked first; the call itself returns at once either way.
  leavePage(&self->base, self->source, go);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE navigateToString(WebView* self, LPCWSTR html) {
  objectEntry("NavigateToString", &self->base)
      .text("html", html)
      .number("tick", static_cast<long long>(GetTickCount64()))
      .write();
  if (html == nullptr) return E_INVALIDARG;
  self->source = L"about:blank";
  raiseNavigation(&self->base, self->source, html);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE addScript(WebView* self, LPCWSTR script, void* handler) {
  objectEntry("AddScriptToExecuteOnDocumentCreated", &self->base).text("script", script).write();
  if (script == nullptr) return E_INVALIDARG;
  self->scripts.emplace_back(script);
  const std::wstring id = std::to_wstring(self->scripts.size());
  if (handler == nullptr) return S_OK;
  ++self->scriptsInFlight;
  later([self, program = ProgramObject{handler}, id] {
    --self->scriptsInFlight;
    objectEntry("invoke", &self->base)
        .text("handler", "AddScriptToExecuteOnDocumentCreatedCompleted")
        .text("id", id.c_str())
        .write();
    program.invoke(S_OK, id.c_str());
  });
  return S_OK;
}

HRESULT STDMETHODCALLTYPE removeScript(WebView*, LPCWSTR id) {
  Entry("RemoveScriptToExecuteOnDocumentCreated").text("id", id).write();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE executeScript(WebView* self, LPCWSTR script, void* handler) {
  objectEntry("ExecuteScript", &self->base).text("script", script).write();
  if (handler == nullptr) return S_OK;
  later([program = ProgramObject{handler}] {
    Entry("invoke").text("handler", "ExecuteScriptCompleted").write();
    program.invoke(S_OK, L"null");
  });
  return S_OK;
}

HRESULT STDMETHODCALLTYPE postWebMessageAsJson(WebView* self, LPCWSTR json) {
  objectEntry("PostWebMessageAsJson", &self->base).text("json", json).write();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE postWebMessageAsString(WebView* self, LPCWSTR text) {
  objectEntry("PostWebMessageAsString", &self->base).text("text", text).write();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getBrowserProcessId(WebView*, UINT32* id) {
  Entry("get_BrowserProcessId").write();
  if (id == nullptr) return E_POINTER;
  *id = GetCurrentProcessId();
  return S_OK;
}

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE getFalse(WebView*, BOOL* value) {
  Entry(kWebViewSlots[Slot]).write();
  if (value == nullptr) return E_POINTER;
  *value = FALSE;
  return S_OK;
}

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE plainCall(WebView* self) {
  objectEntry(kWebViewSlots[Slot], &self->base).write();
  return S_OK;
}

// Not documented for a hung page; taken to load it in a renderer that answers.
HRESULT STDMETHODCALLTYPE reload(WebView* self) {
  objectEntry("Reload", &self->base).write();
  pageReloaded(&self->base);
  later([self] { changeFullScreen(&self->base, false); });  // the element goes with its page
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getContainsFullScreenElement(WebView* self, BOOL* value) {
  objectEntry("get_ContainsFullScreenElement", &self->base).number("value", self->fullScreen).write();
  if (value == nullptr) return E_POINTER;
  *value = self->fullScreen;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getDocumentTitle(WebView* self, LPWSTR* title) {
  objectEntry("get_DocumentTitle", &self->base).write();
  if (title == nullptr) return E_POINTER;
  *title = coTaskCopy(self->title);
  return S_OK;
}

WebView* newWebView() {
  static const Table table = [] {
    auto t = baseTable<countOf(kWebViewSlots)>();
    setSlot(t, 3, &getSettings);
    setSlot(t, 4, &getSource);
    setSlot(t, 5, &navigate);
    setSlot(t, 6, &navigateToString);
    setEvent<7>(t);   // NavigationStarting
    setEvent<9>(t);   // ContentLoading
    setEvent<11>(t);  // SourceChanged
    setEvent<13>(t);  // HistoryChanged
    setEvent<15>(t);  // NavigationCompleted
    setEvent<17>(t);  // FrameNavigationStarting
    setEvent<19>(t);  // FrameNavigationCompleted
    setEvent<21>(t);  // ScriptDialogOpening
    setEvent<23>(t);  // PermissionRequested
    setEvent<25>(t);  // ProcessFailed
    setSlot(t, 27, &addScript);
    setSlot(t, 28, &removeScript);
    setSlot(t, 29, &executeScript);
    setSlot(t, 31, &reload);
    setSlot(t, 32, &postWebMessageAsJson);
    setSlot(t, 33, &postWebMessageAsString);
    setEvent<34>(t);  // WebMessageReceived
    setSlot(t, 37, &getBrowserProcessId);
    setSlot(t, 38, &getFalse<38>);   // get_CanGoBack
    setSlot(t, 39, &getFalse<39>);   // get_CanGoForward
    setSlot(t, 40, &plainCall<40>);  // GoBack
    setSlot(t, 41, &plainCall<41>);  // GoForward
    setSlot(t, 43, &plainCall<43>);  // Stop
    setEvent<44>(t);                 // NewWindowRequested
    setEvent<46>(t);                 // DocumentTitleChanged
    setSlot(t, 48, &getDocumentTitle);
    setEvent<52>(t);  // ContainsFullScreenElementChanged
    setSlot(t, 54, &getContainsFullScreenElement);
    setEvent<55>(t);  // WebResourceRequested
    setEvent<59>(t);  // WindowCloseRequested
    setEvent<75>(t);  // DownloadStarting
    // Left unexpected on purpose: CapturePreview, the DevTools protocol,
    // host objects, resource filters, OpenDevToolsWindow, and the rest of
    // ICoreWebView2_2 to _4.
    return t;
  }();
  auto* webView = make<WebView>(table, "ICoreWebView2", kWebViewSlots, kWebViewIid);
  if (hasDownloadEvents()) webView->base.laterIids = kLaterWebViewIids;
  return webView;
}

// ---- ICoreWebView2Controller ------------------------------------------------------

RECT clientRect(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client;
}

HRESULT STDMETHODCALLTYPE getIsVisible(Controller* self, BOOL* visible) {
  Entry("get_IsVisible").write();
  if (visible == nullptr) return E_POINTER;
  *visible = self->visible;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE putIsVisible(Controller* self, BOOL visible) {
  objectEntry("put_IsVisible", &self->base).number("value", visible).write();
  self->visible = visible;
  if (self->browser) ShowWindow(self->browser, visible ? SW_SHOWNA : SW_HIDE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getBounds(Controller* self, RECT* bounds) {
  Entry("get_Bounds").write();
  if (bounds == nullptr) return E_POINTER;
  *bounds = self->bounds;
  return S_OK;
}

// A RECT passed by value arrives as the address of the caller's copy.
HRESULT STDMETHODCALLTYPE putBounds(Controller* self, const RECT* bounds) {
  objectEntry("put_Bounds", &self->base)
      .field("rect", jsonRect(*bounds))
      .field("client", jsonRect(clientRect(self->parent)))
      .write();
  self->bounds = *bounds;
  if (self->browser) {
    MoveWindow(self->browser, bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top,
               TRUE);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getZoomFactor(Controller* self, double* zoom) {
  Entry("get_ZoomFactor").write();
  if (zoom == nullptr) return E_POINTER;
  *zoom = self->zoom;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE putZoomFactor(Controller* self, double zoom) {
  Entry("put_ZoomFactor").field("value", std::to_string(zoom)).write();
  self->zoom = zoom;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE setBoundsAndZoomFactor(Controller* self, const RECT* bounds, double zoom) {
  Entry("SetBoundsAndZoomFactor")
      .field("rect", jsonRect(*bounds))
      .field("zoom", std::to_string(zoom))
      .field("client", jsonRect(clientRect(self->parent)))
      .write();
  self->bounds = *bounds;
  self->zoom = zoom;
  return S_OK;
}

// "Focus is set to previously focused element or the default element":
// into the browser's window either way. Logged with whether the program's
// window was minimised then.
HRESULT STDMETHODCALLTYPE moveFocus(Controller* self, int reason) {
  objectEntry("MoveFocus", &self->base)
      .number("reason", reason)
      .number("minimised", IsIconic(GetAncestor(self->parent, GA_ROOT)))
      .write();
  if (self->browser) SetFocus(self->browser);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getParentWindow(Controller* self, HWND* parent) {
  Entry("get_ParentWindow").write();
  if (parent == nullptr) return E_POINTER;
  *parent = self->parent;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE putParentWindow(Controller* self, HWND parent) {
  Entry("put_ParentWindow").field("window", handle(parent)).write();
  self->parent = parent;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE notifyParentWindowPositionChanged(Controller* self) {
  objectEntry("NotifyParentWindowPositionChanged", &self->base).write();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE closeController(Controller* self) {
  objectEntry("Close", &self->base).write();
  if (self->closed) return S_OK;
  self->closed = true;
  if (IsWindow(self->browser)) DestroyWindow(self->browser);
  self->browser = nullptr;
  // As the runtime does: closing lets go of every handler the program gave it.
  releaseHandlers(&self->base);
  if (self->webView) releaseHandlers(&self->webView->base);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getCoreWebView2(Controller* self, void** webView) {
  objectEntry("get_CoreWebView2", &self->base).write();
  if (webView == nullptr) return E_POINTER;
  if (self->webView == nullptr) {
    self->webView = newWebView();
    self->webView->base.view = self->base.view;
  } else {
    addRef(&self->webView->base);
  }
  *webView = self->webView;
  return S_OK;
}

Controller* newController(HWND parent) {
  static const Table table = [] {
    auto t = baseTable<countOf(kControllerSlots)>();
    setSlot(t, 3, &getIsVisible);
    setSlot(t, 4, &putIsVisible);
    setSlot(t, 5, &getBounds);
    setSlot(t, 6, &putBounds);
    setSlot(t, 7, &getZoomFactor);
    setSlot(t, 8, &putZoomFactor);
    setEvent<9>(t);  // ZoomFactorChanged
    setSlot(t, 11, &setBoundsAndZoomFactor);
    setSlot(t, 12, &moveFocus);
    setEvent<13>(t);  // MoveFocusRequested
    setEvent<15>(t);  // GotFocus
    setEvent<17>(t);  // LostFocus
    setEvent<19>(t);  // AcceleratorKeyPressed
    setSlot(t, 21, &getParentWindow);
    setSlot(t, 22, &putParentWindow);
    setSlot(t, 23, &notifyParentWindowPositionChanged);
    setSlot(t, 24, &closeController);
    setSlot(t, 25, &getCoreWebView2);
    return t;
  }();
  auto* controller = make<Controller>(table, "ICoreWebView2Controller", kControllerSlots, kControllerIid);
  controller->parent = parent;
  controllers().push_back(controller);
  controller->base.view = static_cast<int>(controllers().size());
  controller->browser = newBrowserWindow(parent, controller->base.view);
  return controller;
}

// ---- after a browser process exit -----------------------------------------------

// One result of KORVALINDE_FAKE_WEBVIEW2_HELD_AFTER_EXIT or _CONTROLLER_AFTER_EXIT.
struct HeldResult {
  HRESULT result;
  bool atOnce;  // returned by the call itself, not by its completion
};

std::vector<HeldResult> heldResultsKnob(const wchar_t* name) {
  std::vector<HeldResult> results;
  const auto configured = knob(name);
  if (!configured) return results;
  std::wstring text = *configured + L',';
  for (std::size_t begin = 0, end; (end = text.find(L',', begin)) != std::wstring::npos; begin = end + 1) {
    std::wstring item = text.substr(begin, end - begin);
    const bool atOnce = item.rfind(L"refuse:", 0) == 0;
    if (atOnce) item.erase(0, 7);
    if (!item.empty()) results.push_back({static_cast<HRESULT>(std::wcstoul(item.c_str(), nullptr, 16)), atOnce});
  }
  return results;
}

// The results still to give, in order: environments first, then controllers.
std::vector<HeldResult>* heldResults() {
  static auto* held = new std::vector<HeldResult>[2];
  return held;
}

std::optional<HeldResult> nextHeldResult(std::size_t kind) {
  std::vector<HeldResult>& held = heldResults()[kind];
  if (held.empty()) return std::nullopt;
  const HeldResult next = held.front();
  held.erase(held.begin());
  return next;
}

// ---- ICoreWebView2Environment ------------------------------------------------------

// A parent destroyed during creation ends it with E_ABORT. Polled by a timer:
// timer messages come after input, so the user's close still gets through.
struct HeldController {
  ProgramObject program;
  HWND parent;
};

HeldController*& heldController() {
  static HeldController* held = nullptr;
  return held;
}

void CALLBACK checkHeldController(HWND, UINT, UINT_PTR timer, DWORD) {
  HeldController* held = heldController();
  if (!held || IsWindow(held->parent)) return;
  KillTimer(nullptr, timer);
  heldController() = nullptr;
  Entry("invoke").text("handler", "CreateCoreWebView2ControllerCompleted").field("result", hexValue(E_ABORT)).write();
  held->program.invoke(E_ABORT, static_cast<void*>(nullptr));
  delete held;
}

void abortOnceParentIsGone(const ProgramObject& program, HWND parent) {
  heldController() = new HeldController{program, parent};
  SetTimer(nullptr, 0, 20, &checkHeldController);
}

HRESULT STDMETHODCALLTYPE createController(Object*, HWND parent, void* handler) {
  Entry("CreateCoreWebView2Controller")
      .field("parent", handle(parent))
      .field("isWindow", IsWindow(parent) ? "true" : "false")
      .write();
  if (handler == nullptr) return E_POINTER;
  if (knob(L"KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_HOLD") == L"never") {
    new ProgramObject{handler};  // kept, never answered, as a runtime that hangs
    return S_OK;
  }
  if (knob(L"KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_HOLD") == L"1") {
    abortOnceParentIsGone(ProgramObject{handler}, parent);
    return S_OK;
  }
  static int made = 0;
  HRESULT result =
      ++made > 1 ? laterResult() : hresultKnob(L"KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_RESULT").value_or(S_OK);
  if (const auto held = nextHeldResult(1)) {
    if (held->atOnce) return held->result;
    result = held->result;
  }
  later([program = ProgramObject{handler}, parent, result] {
    Controller* controller = SUCCEEDED(result) ? newController(parent) : nullptr;
    Entry entry("invoke");
    entry.text("handler", "CreateCoreWebView2ControllerCompleted")
        .field("result", hexValue(static_cast<ULONG>(result)));
    if (controller) entry.number("view", controller->base.view);
    entry.write();
    program.invoke(result, static_cast<void*>(controller));
    if (controller) release(&controller->base);  // the program AddRefs to keep it
  });
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getBrowserVersionString(Object*, LPWSTR* version) {
  Entry("get_BrowserVersionString").write();
  if (version == nullptr) return E_POINTER;
  *version = coTaskCopy(fake::version());
  return S_OK;
}

Object* newEnvironment() {
  static const Table table = [] {
    auto t = baseTable<countOf(kEnvironmentSlots)>();
    setSlot(t, 3, &createController);
    setSlot(t, 5, &getBrowserVersionString);
    setEvent<6>(t);  // NewBrowserVersionAvailable
    return t;
  }();
  struct Environment {
    Object base;
  };
  return &make<Environment>(table, "ICoreWebView2Environment", kEnvironmentSlots, kEnvironmentIid)->base;
}

// Where the program's loader found this DLL.
std::wstring ownPath() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ownPath), &self);
  wchar_t path[MAX_PATH * 2] = {};
  GetModuleFileNameW(self, path, static_cast<DWORD>(std::size(path)));
  return path;
}

// The runtime takes a relative user data folder "relative to the compiled
// code for the current process" (CreateCoreWebView2EnvironmentWithOptions),
// the executable's folder, and writes the profile there.
std::wstring profileFolderUsed(const std::wstring& userDataFolder) {
  const bool absolute = (userDataFolder.size() >= 2 && userDataFolder[1] == L':') ||
                        (!userDataFolder.empty() && (userDataFolder[0] == L'\\' || userDataFolder[0] == L'/'));
  if (absolute) return userDataFolder;
  wchar_t path[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + userDataFolder;
}

std::string apartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "\"none\"";
  switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
      return "\"sta\"";
    case APTTYPE_MTA:
      return "\"mta\"";
    default:
      return "\"other\"";
  }
}

// The WEBVIEW2_* variables in the runtime's environment, "NAME=value", as a
// JSON list. The runtime reads WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS itself,
// whichever loader started it, and only from version 150 on not in an
// elevated host (webview2-behaviour.md, "Environment variables and elevated
// hosts"); its browser processes inherit the rest. The fake, as old a
// runtime as its install folder says, records what it would take.
std::string overridesSeen() {
  std::string list = "[";
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
      if (_wcsnicmp(entry, L"WEBVIEW2_", 9) != 0) continue;
      if (list.size() > 1) list += ',';
      list += jsonString(utf8(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  return list + "]";
}

}  // namespace

std::vector<Object*> liveWebViews() {
  std::vector<Object*> live;
  for (Controller* controller : controllers()) {
    if (!controller->closed && controller->webView) live.push_back(&controller->webView->base);
  }
  return live;
}

// The runtime loads the new window's first page as any other navigation.
void showInNewWindow(Object* webView, const std::wstring& address, bool download) {
  if (download) {
    navigateToDownload(webView, address);
    return;
  }
  raiseNavigation(webView, address);
  showPage(reinterpret_cast<WebView*>(webView), address);
}

void showNavigated(Object* webView, const std::wstring& address) {
  showPage(reinterpret_cast<WebView*>(webView), address);
}

int scriptsInFlight(const Object* webView) { return reinterpret_cast<const WebView*>(webView)->scriptsInFlight; }

void changeFullScreen(Object* webView, bool fullScreen) {
  auto* self = reinterpret_cast<WebView*>(webView);
  if ((self->fullScreen != FALSE) == fullScreen) return;  // raised only for a change
  self->fullScreen = fullScreen ? TRUE : FALSE;
  const auto registered = webView->handlers["ContainsFullScreenElementChanged"];  // a copy
  for (const auto& [token, handler] : registered) {
    objectEntry("invoke", webView).text("handler", "ContainsFullScreenElementChanged").write();
    ProgramObject{handler}.invoke(static_cast<void*>(webView), static_cast<void*>(nullptr));
  }
}

void setTitle(Object* webView, const std::wstring& title) { reinterpret_cast<WebView*>(webView)->title = title; }

bool hasDownloadEvents() {
  static const bool has = build() >= kDownloadEventsBuild;
  return has;
}

HWND parentWindow(const Object* webView) {
  for (const Controller* controller : controllers()) {
    if (&controller->webView->base == webView) return controller->parent;
  }
  return nullptr;
}

void browserProcessExited() {
  heldResults()[0] = heldResultsKnob(L"KORVALINDE_FAKE_WEBVIEW2_HELD_AFTER_EXIT");
  heldResults()[1] = heldResultsKnob(L"KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_AFTER_EXIT");
}

}  // namespace fake

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder,
                                                IUnknown* environmentOptions, void* handler) {
  using namespace fake;
  const auto refusal = hresultKnob(L"KORVALINDE_FAKE_WEBVIEW2_REFUSE");
  Entry("CreateWebViewEnvironmentWithOptionsInternal")
      .field("checkRunningInstance", checkRunningInstance ? "true" : "false")
      .number("runtimeType", runtimeType)
      .text("userDataFolder", userDataFolder)
      .field("options", environmentOptions ? "true" : "false")
      .field("apartment", apartment())
      .text("module", ownPath().c_str())
      .field("overrides", overridesSeen())
      .number("tick", static_cast<long long>(GetTickCount64()))
      .write();
  if (refusal) return *refusal;
  if (handler == nullptr) return E_POINTER;
  HRESULT result = S_OK;
  if (const auto held = nextHeldResult(0)) {
    if (held->atOnce) return held->result;
    result = held->result;
  }
  const std::wstring used = profileFolderUsed(userDataFolder ? userDataFolder : L"");
  Entry("profileFolderUsed").text("folder", used.c_str()).write();
  CreateDirectoryW(used.c_str(), nullptr);  // the browser writes its profile there
  startRaisingEvents();
  static int made = 0;
  if (++made > 1) {
    if (SUCCEEDED(result)) result = laterResult();
  } else {
    result = hresultKnob(L"KORVALINDE_FAKE_WEBVIEW2_ENVIRONMENT_RESULT").value_or(S_OK);
  }
  later([program = ProgramObject{handler}, result] {
    Object* environment = SUCCEEDED(result) ? newEnvironment() : nullptr;
    Entry("invoke")
        .text("handler", "CreateCoreWebView2EnvironmentCompleted")
        .field("result", hexValue(static_cast<ULONG>(result)))
        .write();
    program.invoke(result, static_cast<void*>(environment));
    if (environment) release(environment);
  });
  return S_OK;
}

// At unload, the program's references that were never given back.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_DETACH) return TRUE;
  for (const fake::Object* object : fake::allObjects()) {
    if (object->references > 0) {
      fake::Entry("leak").text("object", object->interfaceName).number("references", object->references).write();
    }
  }
  fake::Entry("unload").write();
  return TRUE;
}
