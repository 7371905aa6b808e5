/*
 * Plays downloads for a fake WebView2 runtime and logs each step. A navigation to a download is
 * raised first, and its continuation either logs a default download or creates an operation and
 * offers it to the program's DownloadStarting handlers. Operations stay in one process-wide list,
 * so a later event can end one by its number. Whoever ends a download, the change passes through
 * one function that lets an operation leave the in-progress state only once.
 */
#include "downloads.hpp"

#include <vector>

#include "call_log.hpp"
#include "navigation.hpp"
#include "slot_names.hpp"

namespace fake {
namespace {

constexpr GUID kStartingArgsIid = {0xe99bbe21, 0x43e9, 0x4544, {0xa7, 0x32, 0x28, 0x27, 0x64, 0xea, 0xfa, 0x60}};
constexpr GUID kOperationIid = {0x3d6b6cf2, 0xafe1, 0x44c7, {0xa9, 0x95, 0xc6, 0x51, 0x17, 0x71, 0x43, 0x36}};

// COREWEBVIEW2_DOWNLOAD_STATE and the interrupt reasons used here.
constexpr int kInProgress = 0;
constexpr int kInterrupted = 1;
constexpr int kCompleted = 2;
constexpr int kNetworkFailed = 12;
constexpr int kUserCanceled = 26;

// The base comes first because the operation's own address is handed out as the COM interface
// pointer.
struct Operation {
  Object base;
  int number = 0;  // the n-th download started
  std::wstring uri;
  int state = kInProgress;
  int reason = 0;
};

// Holds the operation without taking a reference of its own. Both flags start FALSE and keep the
// last value a handler put.
struct StartingArgs {
  Object base;
  Operation* operation = nullptr;
  BOOL cancel = FALSE;
  BOOL handled = FALSE;
};

// Entries are never removed, so a download's number stays valid as its index plus one. The vector
// is never deleted, so no destructor runs for it at unload.
std::vector<Operation*>& operations() {
  static auto* all = new std::vector<Operation*>;
  return *all;
}

// The copy belongs to the caller, who frees it with CoTaskMemFree. The extra character is the
// terminator: "abc" takes four.
LPWSTR coTaskCopy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy) text.copy(copy, text.size()), copy[text.size()] = L'\0';
  return copy;
}

// The state moves on, and StateChanged goes to every handler added on the operation.
void changeState(Operation* self, int state, int reason) {
  // The first ending wins. If the program cancels download 1 (state 1, reason 26), a later
  // "completed" for it changes nothing and logs nothing.
  if (self->state != kInProgress) return;
  // Stored before the handlers run, so one that calls get_State reads the new state, and one that
  // calls Cancel() is stopped by the check above.
  self->state = state;
  self->reason = reason;
  Entry("downloadState").number("download", self->number).number("state", state).number("reason", reason).write();
  const auto registered = self->base.handlers["StateChanged"];  // a copy: handlers may change meanwhile
  for (const auto& [token, handler] : registered) {
    Entry("invoke").text("handler", "StateChanged").number("download", self->number).write();
    ProgramObject{handler}.invoke(static_cast<void*>(self), static_cast<void*>(nullptr));
  }
}

// ---- the operation ----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE operationGetUri(Operation* self, LPWSTR* uri) {
  Entry("get_Uri").text("object", "ICoreWebView2DownloadOperation").write();
  if (uri == nullptr) return E_POINTER;
  *uri = coTaskCopy(self->uri);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE operationGetState(Operation* self, int* state) {
  Entry("get_State").number("download", self->number).number("state", self->state).write();
  if (state == nullptr) return E_POINTER;
  *state = self->state;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE operationGetInterruptReason(Operation* self, int* reason) {
  Entry("get_InterruptReason").number("download", self->number).write();
  if (reason == nullptr) return E_POINTER;
  *reason = self->reason;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE operationCancel(Operation* self) {
  Entry("Cancel").number("download", self->number).write();
  changeState(self, kInterrupted, kUserCanceled);
  return S_OK;
}

Operation* newOperation(const std::wstring& uri) {
  static const Table table = [] {
    auto t = baseTable<countOf(kDownloadOperationSlots)>();
    setEvent<3>(t);  // BytesReceivedChanged
    setEvent<5>(t);  // EstimatedEndTimeChanged
    setEvent<7>(t);  // StateChanged
    setSlot(t, 9, &operationGetUri);
    setSlot(t, 16, &operationGetState);
    setSlot(t, 17, &operationGetInterruptReason);
    setSlot(t, 18, &operationCancel);
    return t;
  }();
  auto* operation = make<Operation>(table, "ICoreWebView2DownloadOperation", kDownloadOperationSlots, kOperationIid);
  // The leak report at unload lists counts above zero, so an operation the program never fetched
  // stays out of it.
  operation->base.references = 0;  // the runtime's own until the program asks for it
  operation->uri = uri;
  operations().push_back(operation);
  // Taken after the push, so numbering starts at 1.
  operation->number = static_cast<int>(operations().size());
  return operation;
}

// ---- DownloadStarting's arguments ------------------------------------------------------

HRESULT STDMETHODCALLTYPE argsGetOperation(StartingArgs* self, void** operation) {
  Entry("get_DownloadOperation").write();
  if (operation == nullptr) return E_POINTER;
  // Each successful call gives the program one more reference to release.
  addRef(&self->operation->base);
  *operation = self->operation;
  return S_OK;
}

// Slot selects both the logged name and the field: 4 reads cancel, 8 reads handled.
template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE argsGetFlag(StartingArgs* self, BOOL* value) {
  Entry(kDownloadStartingArgsSlots[Slot]).write();
  if (value == nullptr) return E_POINTER;
  *value = Slot == 4 ? self->cancel : self->handled;
  return S_OK;
}

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE argsPutFlag(StartingArgs* self, BOOL value) {
  Entry(kDownloadStartingArgsSlots[Slot]).number("value", value).write();
  (Slot == 5 ? self->cancel : self->handled) = value;
  return S_OK;
}

// All handlers share one arguments object, so a later handler sees the flags an earlier one set.
void raiseDownloadStarting(Object* webView, const std::wstring& uri) {
  static const Table table = [] {
    auto t = baseTable<countOf(kDownloadStartingArgsSlots)>();
    setSlot(t, 3, &argsGetOperation);
    setSlot(t, 4, &argsGetFlag<4>);
    setSlot(t, 5, &argsPutFlag<5>);
    setSlot(t, 8, &argsGetFlag<8>);
    setSlot(t, 9, &argsPutFlag<9>);
    return t;
  }();
  auto* args =
      make<StartingArgs>(table, "ICoreWebView2DownloadStartingEventArgs", kDownloadStartingArgsSlots, kStartingArgsIid);
  args->operation = newOperation(uri);
  const auto registered = webView->handlers["DownloadStarting"];  // a copy: handlers may change meanwhile
  for (const auto& [token, handler] : registered) {
    objectEntry("invoke", webView).text("handler", "DownloadStarting").write();
    ProgramObject{handler}.invoke(static_cast<void*>(webView), static_cast<void*>(args));
  }
  // Neither cancelled nor handled: the runtime's flyout shows it, in this
  // browser's view.
  objectEntry("downloadStarted", webView)
      .number("download", args->operation->number)
      .number("cancel", args->cancel)
      .number("handled", args->handled)
      .write();
  // Applied only after every handler has run, so a StateChanged handler added during
  // DownloadStarting still hears of the interruption.
  if (args->cancel) changeState(args->operation, kInterrupted, kUserCanceled);
  release(&args->base);
}

}  // namespace

void navigateToDownload(Object* webView, const std::wstring& uri) {
  // The lambda holds its own copy of the address, so it does not depend on the caller's string.
  raiseNavigation(webView, uri, nullptr, TRUE, {}, [webView, uri] {
    if (hasDownloadEvents()) {
      raiseDownloadStarting(webView, uri);
    } else {
      objectEntry("defaultDownload", webView).text("uri", uri.c_str()).write();
    }
  });
}

void endDownload(int number, bool completed) {
  // With two downloads started, 1 and 2 pass, while 0 and 3 are logged and dropped.
  if (number < 1 || number > static_cast<int>(operations().size())) {
    Entry("raiseFailed").text("reason", "no such download").write();
    return;
  }
  changeState(operations()[number - 1], completed ? kCompleted : kInterrupted, completed ? 0 : kNetworkFailed);
}

}  // namespace fake
