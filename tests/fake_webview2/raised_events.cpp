// Start reading at pollEvents: one line of the events file, one event.
#include "raised_events.hpp"

#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "call_log.hpp"
#include "downloads.hpp"
#include "navigation.hpp"
#include "page_state.hpp"
#include "slot_names.hpp"

namespace fake {
namespace {

// Drives a WebView2 program from a text file: a timer rereads the file, and each complete new line
// becomes a handler call, a window message or a key press. pollEvents hands the line to raiseLine,
// which turns its view number into an open web view and picks the event. Events with handlers go
// through raise, which calls the program synchronously with an args object whose functions sit in
// a table ordered by slot. A new window request takes a second step: settle decides its outcome
// when the handlers return or, if the program took a deferral, at Complete.
constexpr GUID kNewWindowArgsIid = {0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
constexpr GUID kWindowFeaturesIid = {0x5eaf559f, 0xb46e, 0x4397, {0x88, 0x60, 0xe4, 0x22, 0xf2, 0x87, 0xff, 0x1e}};
constexpr GUID kDeferralIid = {0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};
constexpr GUID kProcessFailedArgsIid = {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};

// The receiver owns the copy and frees it with CoTaskMemFree, COM's rule for returned strings. The
// extra element holds the terminator, which wstring::copy does not write.
LPWSTR coTaskCopy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy) text.copy(copy, text.size()), copy[text.size()] = L'\0';
  return copy;
}

Object* webViewNumbered(int view) {
  for (Object* webView : liveWebViews()) {
    if (webView->view == view) return webView;
  }
  return nullptr;
}

// Calls every handler the program added for `event` on `webView`.
template <typename Args>
void raise(Object* webView, const char* event, Args* args) {
  const auto registered = webView->handlers[event];  // a copy: handlers may change meanwhile
  for (const auto& [token, handler] : registered) {
    // Written before the call, so whatever the handler itself logs comes after its "invoke" line.
    objectEntry("invoke", webView).text("handler", event).write();
    ProgramObject{handler}.invoke(static_cast<void*>(webView), static_cast<void*>(args));
  }
}

// ---- window features ---------------------------------------------------------------

struct WindowFeatures {
  // Has to stay the first member: the program gets the struct's own address as the interface
  // pointer, and the slot functions get it back as self. The other structs here that start with an
  // Object follow the same rule.
  Object base;
  BOOL hasSize = FALSE;
  UINT32 width = 0;
  UINT32 height = 0;
};

// One function per slot: Slot picks both the logged name and the field. Value has to be the type
// the interface gives that getter, since the program passes a pointer to exactly that much memory.
template <std::size_t Slot, typename Value>
HRESULT STDMETHODCALLTYPE featureValue(WindowFeatures* self, Value* value) {
  // Logged ahead of the null check, so a call that fails with E_POINTER shows in the log too.
  Entry(kWindowFeaturesSlots[Slot]).write();
  if (value == nullptr) return E_POINTER;
  if constexpr (Slot == 4) *value = self->hasSize;
  if constexpr (Slot == 7) *value = self->height;
  if constexpr (Slot == 8) *value = self->width;
  // Position and the four bar flags (slots 3, 5, 6 and 9 to 12) have no field behind them and read
  // as 0 or FALSE.
  if constexpr (Slot != 4 && Slot != 7 && Slot != 8) *value = 0;
  return S_OK;
}

WindowFeatures* newWindowFeatures() {
  // Built by the lambda on the first call and shared by every later object. Slots 0 to 2 are not
  // set here; they come from baseTable.
  static const Table table = [] {
    auto t = baseTable<countOf(kWindowFeaturesSlots)>();
    setSlot(t, 3, &featureValue<3, BOOL>);
    setSlot(t, 4, &featureValue<4, BOOL>);
    setSlot(t, 5, &featureValue<5, UINT32>);
    setSlot(t, 6, &featureValue<6, UINT32>);
    setSlot(t, 7, &featureValue<7, UINT32>);
    setSlot(t, 8, &featureValue<8, UINT32>);
    setSlot(t, 9, &featureValue<9, BOOL>);
    setSlot(t, 10, &featureValue<10, BOOL>);
    setSlot(t, 11, &featureValue<11, BOOL>);
    setSlot(t, 12, &featureValue<12, BOOL>);
    return t;
  }();
  return make<WindowFeatures>(table, "ICoreWebView2WindowFeatures", kWindowFeaturesSlots, kWindowFeaturesIid);
}

// ---- NewWindowRequested ----------------------------------------------------------

struct Deferral;

struct NewWindowArgs {
  Object base;
  Object* opener = nullptr;
  std::wstring uri;
  WindowFeatures* features = nullptr;
  Object* newWindow = nullptr;  // the program's web view, borrowed as the runtime would keep it
  BOOL handled = FALSE;
  BOOL userInitiated = TRUE;
  bool download = false;  // the address's response is a download
  Deferral* deferral = nullptr;
  bool settled = false;
};

struct Deferral {
  Object base;
  NewWindowArgs* args = nullptr;
  bool completed = false;
};

// What became of the request: the page's window.open gets newWindow (view
// n, its scripts all in effect or not), null (handled, no window), or
// WebView2's own popup window (neither).
void settle(NewWindowArgs* self) {
  // A request has one outcome, whether raiseNewWindow or deferralComplete brings it here.
  if (self->settled) return;
  self->settled = true;
  Entry entry("newWindowSettled");
  entry.number("opener", self->opener->view).text("uri", self->uri.c_str()).number("handled", self->handled);
  entry.number("newWindow", self->newWindow ? self->newWindow->view : 0);
  // Counted before showInNewWindow below starts the page, so the number tells whether the program
  // handed the window over with its scripts still being added.
  if (self->newWindow) entry.number("scriptsInFlight", scriptsInFlight(self->newWindow));
  entry.write();
  if (self->newWindow) showInNewWindow(self->newWindow, self->uri, self->download);
}

HRESULT STDMETHODCALLTYPE deferralComplete(Deferral* self) {
  Entry("Complete").write();
  if (self->completed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // Set before settle, so that a second Complete, even one made while settle runs, gets the
  // invalid state error and settles nothing.
  self->completed = true;
  settle(self->args);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsGetUri(NewWindowArgs* self, LPWSTR* uri) {
  Entry("get_Uri").write();
  if (uri == nullptr) return E_POINTER;
  *uri = coTaskCopy(self->uri);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsPutNewWindow(NewWindowArgs* self, Object* webView) {
  Entry("put_NewWindow").number("newWindow", webView ? webView->view : 0).write();
  // Stored without addRef. A null web view takes back an earlier one, and settle then logs
  // newWindow 0.
  self->newWindow = webView;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsGetNewWindow(NewWindowArgs* self, Object** webView) {
  Entry("get_NewWindow").write();
  if (webView == nullptr) return E_POINTER;
  *webView = self->newWindow;
  // An interface pointer handed out carries a reference that the caller releases. With no window
  // set the caller gets null and still S_OK.
  if (self->newWindow) addRef(self->newWindow);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsPutHandled(NewWindowArgs* self, BOOL handled) {
  Entry("put_Handled").number("value", handled).write();
  self->handled = handled;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsGetHandled(NewWindowArgs* self, BOOL* handled) {
  Entry("get_Handled").write();
  if (handled == nullptr) return E_POINTER;
  *handled = self->handled;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsGetIsUserInitiated(NewWindowArgs* self, BOOL* value) {
  Entry("get_IsUserInitiated").write();
  if (value == nullptr) return E_POINTER;
  *value = self->userInitiated;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsGetDeferral(NewWindowArgs* self, void** deferral) {
  Entry("GetDeferral").write();
  if (deferral == nullptr) return E_POINTER;
  // A request has one deferral however often it is asked for. The first caller takes the reference
  // that came with make; later callers get the same object with one more.
  if (self->deferral == nullptr) {
    static const Table table = [] {
      auto t = baseTable<countOf(kDeferralSlots)>();
      setSlot(t, 3, &deferralComplete);
      return t;
    }();
    self->deferral = make<Deferral>(table, "ICoreWebView2Deferral", kDeferralSlots, kDeferralIid);
    self->deferral->args = self;
  } else {
    addRef(&self->deferral->base);
  }
  *deferral = self->deferral;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsGetWindowFeatures(NewWindowArgs* self, void** features) {
  Entry("get_WindowFeatures").write();
  if (features == nullptr) return E_POINTER;
  addRef(&self->features->base);
  *features = self->features;
  return S_OK;
}

void raiseNewWindow(Object* opener, std::wstring uri, UINT32 width, UINT32 height, BOOL userInitiated, bool download) {
  static const Table table = [] {
    auto t = baseTable<countOf(kNewWindowArgsSlots)>();
    setSlot(t, 3, &argsGetUri);
    setSlot(t, 4, &argsPutNewWindow);
    setSlot(t, 5, &argsGetNewWindow);
    setSlot(t, 6, &argsPutHandled);
    setSlot(t, 7, &argsGetHandled);
    setSlot(t, 8, &argsGetIsUserInitiated);
    setSlot(t, 9, &argsGetDeferral);
    setSlot(t, 10, &argsGetWindowFeatures);
    return t;
  }();
  auto* args =
      make<NewWindowArgs>(table, "ICoreWebView2NewWindowRequestedEventArgs", kNewWindowArgsSlots, kNewWindowArgsIid);
  args->opener = opener;
  args->uri = std::move(uri);
  args->userInitiated = userInitiated;
  args->download = download;
  args->features = newWindowFeatures();
  args->features->base.references = 0;  // the runtime's own until the program asks for it
  // Both sides are needed: "800 600" gives TRUE, while a lone "800" gives FALSE although get_Width
  // still answers 800.
  args->features->hasSize = width > 0 && height > 0;
  args->features->width = width;
  args->features->height = height;
  raise(opener, "NewWindowRequested", args);
  // The handlers have returned, so newWindow and handled are final unless a deferral was taken.
  // With one, Complete settles the request, or has already done so inside the handler.
  if (!args->deferral) settle(args);
  release(&args->base);
}

// ---- ProcessFailed -----------------------------------------------------------------

struct ProcessFailedArgs {
  Object base;
  int kind = 0;
};

HRESULT STDMETHODCALLTYPE getProcessFailedKind(ProcessFailedArgs* self, int* kind) {
  Entry("get_ProcessFailedKind").write();
  if (kind == nullptr) return E_POINTER;
  *kind = self->kind;
  return S_OK;
}

}  // namespace

void raiseProcessFailed(Object* webView, int kind) {
  static const Table table = [] {
    auto t = baseTable<countOf(kProcessFailedArgsSlots)>();
    setSlot(t, 3, &getProcessFailedKind);
    return t;
  }();
  auto* args = make<ProcessFailedArgs>(table, "ICoreWebView2ProcessFailedEventArgs", kProcessFailedArgsSlots,
                                       kProcessFailedArgsIid);
  args->kind = kind;
  raise(webView, "ProcessFailed", args);
  release(&args->base);
}

namespace {

// ---- WindowCloseRequested --------------------------------------------------------

// What the runtime does with a close request nobody handles is not documented
// (WebView2Feedback #2573); KORVALINDE_FAKE_WEBVIEW2_UNHANDLED_CLOSE=1 has it
// close the browser's window, one thing it might do.
void raiseCloseRequest(Object* webView) {
  if (webView->handlers["WindowCloseRequested"].empty()) {
    Entry("closeRequestUnhandled").number("view", webView->view).write();
    // Posted, not sent, so the window closes from the message loop after this timer callback has
    // returned. Without the knob the request is only logged.
    if (knob(L"KORVALINDE_FAKE_WEBVIEW2_UNHANDLED_CLOSE") == L"1") PostMessageW(parentWindow(webView), WM_CLOSE, 0, 0);
    return;
  }
  // The event has no args object. The cast gives raise a type to deduce Args from, which a bare
  // nullptr would not.
  raise(webView, "WindowCloseRequested", static_cast<IUnknown*>(nullptr));
}

// ---- a drop from another program --------------------------------------------------

void raiseDrop(Object* webView, const std::wstring& address, BOOL userInitiated) {
  if (knob(L"KORVALINDE_FAKE_WEBVIEW2_DROP") != L"navigation") {
    raiseNewWindow(webView, address, 0, 0, userInitiated, false);
    return;
  }
  // The address is captured by value, so the callback does not depend on the caller's string still
  // being there.
  raiseNavigation(webView, address, nullptr, userInitiated, [webView, address](bool shown) {
    Entry("dropSettled").number("view", webView->view).text("uri", address.c_str()).number("shown", shown).write();
    if (shown) showNavigated(webView, address);
  });
}

// ---- the events file -------------------------------------------------------------

// "1,2,3": the browsers of the log with those numbers that are still open.
std::vector<Object*> webViewsNumbered(const std::string& views) {
  std::vector<Object*> found;
  std::istringstream numbers(views);
  std::string number;
  while (std::getline(numbers, number, ',')) {
    // Numbers of closed or unknown browsers are dropped, while order and repeats are kept: with 2
    // closed, "1,2,1" gives browser 1 twice.
    if (Object* webView = webViewNumbered(std::atoi(number.c_str()))) found.push_back(webView);
  }
  return found;
}

void raiseProcessFailed(const std::vector<Object*>& webViews, int kind) {
  // For kind 0 the views on the line do not limit who gets the report, but raiseLine still needs
  // one of them to be open to come this far.
  if (kind != 0) {
    for (Object* each : webViews) raiseProcessFailed(each, kind);
    return;
  }
  // Comes before the reports, so a handler already finds the browsers' process gone.
  browserProcessExited();
  for (Object* each : liveWebViews()) raiseProcessFailed(each, kind);
}

void sendDpiChanged(Object* webView, std::istringstream& words) {
  int dpi = 0;
  RECT suggested{};
  words >> dpi >> suggested.left >> suggested.top >> suggested.right >> suggested.bottom;
  // Has to be sent, not posted: the message carries the address of a local RECT, which is valid
  // only until this function returns. The DPI goes in both words, so 144 becomes 0x00900090.
  SendMessageW(parentWindow(webView), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// A key down and up, as the user's keyboard would send them.
void pressKey(WORD virtualKey = VK_SHIFT) {
  INPUT keys[2]{};
  for (INPUT& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = virtualKey;
  }
  // Without this flag the second entry would be another key down, and the key would stay pressed
  // for the whole desktop.
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // The input goes to whichever window has the keyboard focus, not to a chosen browser. The return
  // value counts the events accepted, so anything below 2 in the log means a press that did not
  // fully arrive.
  const UINT sent = SendInput(2, keys, sizeof keys[0]);
  Entry("SendInput").number("sent", sent).write();
}

void raiseLine(const std::string& line) {
  std::istringstream words(line);
  std::string event;
  std::string views;
  words >> event >> views;
  // For a list such as "1,2,3" atoi stops at the comma and logs 1; the full list is in "line".
  Entry("raise").text("event", event).number("view", std::atoi(views.c_str())).text("line", line).write();
  // Handled before the browser lookup because its number names a download, which need not match
  // any open browser.
  if (event == "downloadEnds") {
    std::string how;
    words >> how;
    endDownload(std::atoi(views.c_str()), how == "completed");
    return;
  }
  const std::vector<Object*> webViews = webViewsNumbered(views);
  if (webViews.empty()) {
    Entry("raiseFailed").text("reason", "no such browser").write();
    return;
  }
  Object* webView = webViews.front();
  if (event == "newWindow") {
    std::string uri;
    words >> uri;
    std::vector<std::string> rest;
    for (std::string word; words >> word;) rest.push_back(word);
    // Optional words are taken off the end, last one first: from "800 600 unasked download" first
    // "download" goes, then "unasked", and the two sizes are left for size(0) and size(1).
    const bool download = !rest.empty() && rest.back() == "download";
    if (download) rest.pop_back();
    // A script's window.open on a timer, a form submitted by script: WebView2 says so.
    const BOOL userInitiated = rest.empty() || rest.back() != "unasked";
    if (!userInitiated) rest.pop_back();
    const auto size = [&rest](std::size_t i) {
      return i < rest.size() ? static_cast<UINT32>(std::stoul(rest[i])) : 0u;
    };
    raiseNewWindow(webView, wide(uri), size(0), size(1), userInitiated, download);
  } else if (event == "drop") {
    std::string uri;
    std::string unasked;
    words >> uri >> unasked;
    raiseDrop(webView, wide(uri), unasked != "unasked");
  } else if (event == "closeRequest") {
    raiseCloseRequest(webView);
  } else if (event == "processFailed") {
    // Keeps its -1 when the line ends before a kind, so a forgotten kind is not taken for 0, the
    // exit of the browser process.
    int kind = -1;
    words >> kind;
    raiseProcessFailed(webViews, kind);
  } else if (event == "dpiChanged") {
    sendDpiChanged(webView, words);
  } else if (event == "guard" || event == "answer") {
    std::string answer;
    words >> answer;
    // The user answers with a click or a key on the dialog: a press that
    // the program's window sees too (its raw input).
    if (event == "answer") pressKey();
    (event == "guard" ? setGuard : answerDialog)(webView, answer);
  } else if (event == "hang") {
    hang(webView);
  } else if (event == "answers") {
    answerAgain(webView);
  } else if (event == "fullScreen") {
    std::string state;
    words >> state;
    changeFullScreen(webView, state == "on");
  } else if (event == "type") {
    pressKey('K');
  } else if (event == "title") {
    std::string title;
    // std::ws eats the blank after the view number, and getline keeps the blanks inside: "title 1
    // My new page" gives "My new page".
    std::getline(words >> std::ws, title);
    setTitle(webView, wide(title));
    // Raised after setTitle, so a handler that asks for the title gets the new one.
    raise(webView, "DocumentTitleChanged", static_cast<IUnknown*>(nullptr));
  } else if (event == "download") {
    std::string uri;
    words >> uri;
    navigateToDownload(webView, wide(uri));
  } else if (event == "call" || event == "pressAndCall") {
    std::string call;
    std::getline(words >> std::ws, call);
    if (event == "pressAndCall") pressKey();
    postPageCall(webView, call);
  } else {
    Entry("raiseFailed").text("reason", "unknown event").write();
  }
}

std::string eventsFile() {
  std::string text;
  const auto path = knob(L"KORVALINDE_FAKE_WEBVIEW2_EVENTS");
  if (!path) return text;
  // Sharing for write and delete lets the test append to the file, or replace it, while it is open
  // here.
  const HANDLE file = CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

// Timer messages come after input and posted work, as the runtime's own events would.
void CALLBACK pollEvents(HWND, UINT, UINT_PTR, DWORD) {
  static std::size_t done = 0;  // lines already raised
  static bool raising = false;  // a handler may pump messages; no event inside another
  // A tick that arrives while a handler pumps messages is dropped; its lines are picked up by a
  // later tick.
  if (raising) return;
  const std::string text = eventsFile();
  std::size_t line = 0;
  raising = true;
  // A last line without its newline is left for a later tick, so a line the test is still writing
  // is not raised half finished.
  for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    if (line++ < done) continue;
    // Counted before it is raised, and empty lines count too, because the next tick skips by
    // position from the top of the file. With 2 done and 3 lines there, only the third is raised.
    // The test may therefore only append: lines put in front of old ones would shift the count.
    ++done;
    if (end > begin) raiseLine(text.substr(begin, end - begin));
  }
  raising = false;
}

}  // namespace

void startRaisingEvents() {
  static bool started = false;
  if (started || !knob(L"KORVALINDE_FAKE_WEBVIEW2_EVENTS")) return;
  started = true;
  // With no window the timer belongs to the calling thread, and pollEvents runs when that thread
  // dispatches messages. It therefore has to be started on the thread that runs the program's
  // message loop.
  SetTimer(nullptr, 0, 50, &pollEvents);
}

}  // namespace fake
