/*
 * Simulates a top-level navigation as a queued task that raises NavigationStarting, reads back
 * whether a handler cancelled it, then raises NavigationCompleted with the outcome. The event
 * arguments are COM-style objects whose function tables are filled by slot number, and their
 * methods log a call before answering it. A failure is picked when raiseNavigation is called; a
 * cancellation found when the task runs overrides it. The id counter and the remaining configured
 * failures are function statics, so all web views share them.
 */
#include "navigation.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "call_log.hpp"
#include "raised_events.hpp"
#include "slot_names.hpp"
#include "task_queue.hpp"

namespace fake {
namespace {

constexpr GUID kStartingArgsIid = {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
constexpr GUID kCompletedArgsIid = {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};

// COREWEBVIEW2_WEB_ERROR_STATUS in declaration order, from 0.
constexpr std::string_view kErrorStatuses[] = {"UNKNOWN",
                                               "CERTIFICATE_COMMON_NAME_IS_INCORRECT",
                                               "CERTIFICATE_EXPIRED",
                                               "CLIENT_CERTIFICATE_CONTAINS_ERRORS",
                                               "CERTIFICATE_REVOKED",
                                               "CERTIFICATE_IS_INVALID",
                                               "SERVER_UNREACHABLE",
                                               "TIMEOUT",
                                               "ERROR_HTTP_INVALID_SERVER_RESPONSE",
                                               "CONNECTION_ABORTED",
                                               "CONNECTION_RESET",
                                               "DISCONNECTED",
                                               "CANNOT_CONNECT",
                                               "HOST_NAME_NOT_RESOLVED",
                                               "OPERATION_CANCELED",
                                               "REDIRECT_FAILED",
                                               "UNEXPECTED_ERROR",
                                               "VALID_AUTHENTICATION_CREDENTIALS_REQUIRED",
                                               "VALID_PROXY_AUTHENTICATION_REQUIRED"};
// Indices into kErrorStatuses: counting from UNKNOWN at 0, CONNECTION_ABORTED is at 9 and
// OPERATION_CANCELED at 14.
constexpr int kConnectionAborted = 9;
constexpr int kOperationCanceled = 14;

// base has to stay the first member: handlers receive a pointer to it, and the table's functions
// take that same address back as StartingArgs*.
struct StartingArgs {
  Object base;
  std::wstring uri;
  UINT64 id = 0;
  BOOL userInitiated = TRUE;
  BOOL cancel = FALSE;
};

struct CompletedArgs {
  Object base;
  BOOL success = TRUE;
  int status = 0;
  UINT64 id = 0;
};

// Hands out a fresh copy that the caller frees with CoTaskMemFree, the COM rule for returned
// strings. The size includes the terminator, so a 3-character uri takes 4 wchar_t; the terminator
// is written separately because std::wstring::copy adds none.
HRESULT STDMETHODCALLTYPE startingGetUri(StartingArgs* self, LPWSTR* uri) {
  Entry("get_Uri").text("object", "ICoreWebView2NavigationStartingEventArgs").write();
  if (uri == nullptr) return E_POINTER;
  *uri = static_cast<LPWSTR>(CoTaskMemAlloc((self->uri.size() + 1) * sizeof(wchar_t)));
  if (*uri == nullptr) return E_OUTOFMEMORY;
  self->uri.copy(*uri, self->uri.size());
  (*uri)[self->uri.size()] = L'\0';
  return S_OK;
}

HRESULT STDMETHODCALLTYPE startingGetIsUserInitiated(StartingArgs* self, BOOL* value) {
  Entry("get_IsUserInitiated").text("object", "ICoreWebView2NavigationStartingEventArgs").write();
  if (value == nullptr) return E_POINTER;
  *value = self->userInitiated;
  return S_OK;
}

// The fake's navigations are never redirected.
HRESULT STDMETHODCALLTYPE startingGetIsRedirected(StartingArgs*, BOOL* value) {
  Entry("get_IsRedirected").write();
  if (value == nullptr) return E_POINTER;
  *value = FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE startingGetCancel(StartingArgs* self, BOOL* cancel) {
  Entry("get_Cancel").write();
  if (cancel == nullptr) return E_POINTER;
  *cancel = self->cancel;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE startingPutCancel(StartingArgs* self, BOOL cancel) {
  Entry("put_Cancel").number("value", cancel).write();
  self->cancel = cancel;
  return S_OK;
}

// One body serves both argument types, since each has an id member; the log entry does not tell
// which of them was asked.
template <typename Args>
HRESULT STDMETHODCALLTYPE getNavigationId(Args* self, UINT64* id) {
  Entry("get_NavigationId").write();
  if (id == nullptr) return E_POINTER;
  *id = self->id;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE completedGetIsSuccess(CompletedArgs* self, BOOL* success) {
  Entry("get_IsSuccess").write();
  if (success == nullptr) return E_POINTER;
  *success = self->success;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE completedGetWebErrorStatus(CompletedArgs* self, int* status) {
  Entry("get_WebErrorStatus").write();
  if (status == nullptr) return E_POINTER;
  *status = self->status;
  return S_OK;
}

// The table is built once, on the first call, and shared by later objects. IUnknown's three
// methods take slots 0 to 2, so the interface's own begin at 3. Slot 6 is not set here and keeps
// what baseTable put there.
StartingArgs* newStartingArgs() {
  static const Table table = [] {
    auto t = baseTable<countOf(kNavigationStartingArgsSlots)>();
    setSlot(t, 3, &startingGetUri);
    setSlot(t, 4, &startingGetIsUserInitiated);
    setSlot(t, 5, &startingGetIsRedirected);
    setSlot(t, 7, &startingGetCancel);
    setSlot(t, 8, &startingPutCancel);
    setSlot(t, 9, &getNavigationId<StartingArgs>);
    return t;
  }();
  return make<StartingArgs>(table, "ICoreWebView2NavigationStartingEventArgs", kNavigationStartingArgsSlots,
                            kStartingArgsIid);
}

CompletedArgs* newCompletedArgs() {
  static const Table table = [] {
    auto t = baseTable<countOf(kNavigationCompletedArgsSlots)>();
    setSlot(t, 3, &completedGetIsSuccess);
    setSlot(t, 4, &completedGetWebErrorStatus);
    setSlot(t, 5, &getNavigationId<CompletedArgs>);
    return t;
  }();
  return make<CompletedArgs>(table, "ICoreWebView2NavigationCompletedEventArgs", kNavigationCompletedArgsSlots,
                             kCompletedArgsIid);
}

struct Failures {
  int status = 0;
  int count = 0;
};

// What the knob asks for: nothing when it names no status.
Failures configuredFailures() {
  const auto value = knob(L"KORVALINDE_FAKE_WEBVIEW2_NAVIGATION_FAILS");
  if (!value) return {};
  const std::string text = utf8(value->c_str());
  // TIMEOUT*3 gives star 7, name TIMEOUT and count 3, so the result is {7, 3}; plain
  // CANNOT_CONNECT gives {12, 1}. A count that is not a number becomes 0 through atoi, which means
  // no failures.
  const std::size_t star = text.find('*');
  const std::string name = text.substr(0, star);
  const int count = star == std::string::npos ? 1 : std::atoi(text.c_str() + star + 1);
  for (int status = 0; status < static_cast<int>(countOf(kErrorStatuses)); ++status) {
    if (kErrorStatuses[status] == name) return {status, count};
  }
  return {};
}

// The address of the first href="..." in a page, or nothing.
std::wstring firstLink(std::wstring_view html) {
  constexpr std::wstring_view kHref = L"href=\"";
  const std::size_t begin = html.find(kHref);
  if (begin == std::wstring_view::npos) return {};
  // For <a href="x/y"> begin is 3 and the closing quote is at 12, so the link is the 12 - 3 - 6 =
  // 3 characters from 9 on. An unclosed quote counts as no link.
  const std::size_t end = html.find(L'"', begin + kHref.size());
  if (end == std::wstring_view::npos) return {};
  return std::wstring{html.substr(begin + kHref.size(), end - begin - kHref.size())};
}

// The handlers have to finish before this returns, because raiseNavigation reads cancel from the
// arguments straight afterwards.
void raise(Object* webView, const char* event, Object* args) {
  const auto registered = webView->handlers[event];  // a copy: handlers may change meanwhile
  for (const auto& [token, handler] : registered) {
    Entry("invoke").text("handler", event).write();
    ProgramObject{handler}.invoke(static_cast<void*>(webView), static_cast<void*>(args));
  }
}

}  // namespace

void raiseNavigation(Object* webView, std::wstring uri, const wchar_t* html, BOOL userInitiated,
                     std::function<void(bool shown)> shown, std::function<void()> download) {
  static UINT64 nextId = 1;
  static Failures failures = configuredFailures();
  const UINT64 id = nextId++;
  // Optional because status 0, UNKNOWN, is itself a failure that can be configured.
  std::optional<int> failure;
  if (download) {
    failure = kConnectionAborted;
  } else if (!html && failures.count > 0) {
    // Used up at the call, not when the task runs, so queued navigations take failures in call
    // order, even if one is cancelled later. Downloads and navigations with html never reach this
    // branch.
    --failures.count;
    failure = failures.status;
  }
  // Extracted now because html is a borrowed pointer that may no longer be valid when the task
  // runs.
  const std::wstring link = html ? firstLink(html) : std::wstring{};
  later([webView, uri = std::move(uri), id, failure, link, userInitiated, shown = std::move(shown),
         download = std::move(download)] {
    auto* starting = newStartingArgs();
    starting->uri = uri;
    starting->id = id;
    starting->userInitiated = userInitiated;
    raise(webView, "NavigationStarting", &starting->base);
    // Has to be read before release, which may destroy the arguments.
    const bool cancelled = starting->cancel;
    release(&starting->base);
    // The page's full-screen element goes with the page.
    if (!cancelled) changeFullScreen(webView, false);

    auto* completed = newCompletedArgs();
    completed->id = id;
    if (cancelled || failure) {
      completed->success = FALSE;
      // Cancelling wins: a cancelled download reports 14 rather than 9, and its callback below is
      // skipped.
      completed->status = cancelled ? kOperationCanceled : *failure;
    }
    raise(webView, "NavigationCompleted", &completed->base);
    release(&completed->base);
    if (shown) shown(!cancelled && !failure);
    if (download && !cancelled) download();

    if (link.empty() || knob(L"KORVALINDE_FAKE_WEBVIEW2_FOLLOW_LINK") != L"1") return;
    Entry("followLink").text("uri", link.c_str()).write();
    // html is not null here, so following a link never uses up a configured failure.
    raiseNavigation(webView, link, L"");
  });
}

}  // namespace fake
