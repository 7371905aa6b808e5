// The part of the WebView2 binary interface this program uses, declared by
// hand (MinGW has no WebView2 header). The runtime calls these methods by
// their position in the vtable, so each interface lists every method up to
// the last one used, in the runtime's order, and nothing else: no virtual
// destructor, no overloads, no data. Interfaces that are only passed through
// a method we never call stay incomplete.
#pragma once
#include <windows.h>

#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>

// These names are declared ahead because the interfaces refer to each other in a circle:
// ICoreWebView2 takes handlers whose Invoke takes an ICoreWebView2 again. Each of this first group
// is defined further down, so its methods can be called once the whole header has been read.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WindowFeatures;
struct ICoreWebView2Deferral;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2DownloadOperation;

// Passed only through methods this program never calls.
struct ICoreWebView2WebResourceResponse;
// An incomplete type is enough here, since the signatures below use these names only behind a
// pointer, and a pointer has the same size whatever it points to. Such a handler cannot be
// implemented from this declaration alone: that takes a definition with its Invoke, in the form of
// the handlers below, and an identifier in the list at the end if __uuidof is to work on it.
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
struct ICoreWebView2ZoomFactorChangedEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2FrameCreatedEventHandler;
struct ICoreWebView2BytesReceivedChangedEventHandler;
struct ICoreWebView2EstimatedEndTimeChangedEventHandler;
struct ICoreWebView2StateChangedEventHandler;

// The argument of ICoreWebView2Controller::MoveFocus. NEXT and PREVIOUS tell the page that focus
// arrives by tabbing forwards or backwards, so that it can start at its first or its last element;
// PROGRAMMATIC is for focus that comes without a direction, such as the window being activated.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};

// CapturePreview takes this by value, so its signature at slot 30 needs the type declared and of
// the right size. The fixed type int makes it four bytes wide.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int {
  COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG = 0,
  COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_JPEG = 1,
};

// The kind decides how much is lost, which is why WebView2Session::browserFailed hands it on to
// the recovery. With the browser process gone every browser made from that environment is dead,
// and a new environment is needed; a render process takes only its page with it. With int as the
// fixed type, a number outside this list is still a valid value of the enum, so code that switches
// on it has to cope with a kind that has no name here.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
};

// Why a navigation failed; the values this program tells apart.
enum COREWEBVIEW2_WEB_ERROR_STATUS : int {
  // The numbers are the runtime's and must stay as they are. A status that is not listed can
  // arrive as well and, the type being a plain int underneath, simply compares unequal to all of
  // these.
  COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
  COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
  COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
  COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
  // There is no entry for 8. The explicit value keeps the rest in place: counted on from TIMEOUT =
  // 7 this one would become 8, and each name after it would stand for its neighbour's number.
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
  COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
  COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
  COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
  COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
};

// What ICoreWebView2DownloadOperation::get_State writes. Zero means in progress, so a variable set
// to zero beforehand reads as a running download when the call fails; the HRESULT has to be looked
// at first.
enum COREWEBVIEW2_DOWNLOAD_STATE : int {
  COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS = 0,
  // A download stopped through Cancel ends in this state too, so the state alone does not tell a
  // fault from a decision to stop.
  COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED = 1,
  COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED = 2,
};

// Why a download stopped; this program reads none of the values.
enum COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON : int {};

// Handlers the program implements: one Invoke after IUnknown.

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // The environment is only lent for the length of the call: whoever keeps it has to add a
  // reference, as WebView2Session::createEnvironment does by assigning it to a ComPtr. That code
  // checks two things afterwards: a failed errorCode is passed on as it is, and success with a
  // null pointer becomes E_POINTER.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  // The answer to CreateCoreWebView2Controller, delivered through the message loop of the thread
  // that asked. This is why WebView2Session::createMainBrowser pumps messages while it waits: a
  // plain blocking wait on that thread would keep the answer from ever arriving. The controller is
  // lent, and needs a reference of its own to outlive the call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* controller) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  // Runs for each message a page posts through window.chrome.webview, which is the object the
  // bridge's script takes its channel from. The arguments are meant for use during the call, so
  // what is needed later is read out before returning.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  // Called before the navigation goes ahead, and there is no deferral for it: a decision to cancel
  // has to be made before Invoke returns. The same handler type serves the top-level document at
  // slot 7 and frames at slot 17, so a handler registered for both cannot tell them apart by its
  // type.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  // Comes for failed navigations as well as successful ones; the arguments tell which. Like the
  // starting handler it serves two events, the top-level one at slot 15 and the one for frames at
  // slot 19.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  // Tells that a script is registered and will run in documents created from now on. The id is the
  // only key RemoveScriptToExecuteOnDocumentCreated accepts, and the string is lent, so it has to
  // be copied here if the script is ever to be taken out again.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR id) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  // Called when a page opens a window. The request is settled as soon as Invoke returns unless a
  // deferral was taken, which matters because a browser for the new window can only be created
  // asynchronously.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// `args` is a plain IUnknown with nothing to ask of it.
struct ICoreWebView2WindowCloseRequestedEventHandler : IUnknown {
  // The page called window.close. The runtime only reports it: the host window is this program's,
  // and nothing closes unless the handler sees to it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  // Runs in this program, which survives the failure because the browser's processes are separate
  // ones. After a browser process exit the sender is of no more use than any other browser of that
  // environment.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// `args` is a plain IUnknown with nothing to ask of it; the new state is
// ICoreWebView2::get_ContainsFullScreenElement.
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// `args` is a plain IUnknown; the title is read from the sender.
struct ICoreWebView2DocumentTitleChangedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
  // The download has not yet been shown to the user or given its final path, so cancelling,
  // another path or hiding the runtime's own display are all settled through the arguments.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

// Interfaces the runtime implements.

struct ICoreWebView2Environment : IUnknown {
  // QueryInterface, AddRef and Release fill slots 0 to 2, hence the 3 for the first method of an
  // interface. In a 64-bit program slot 3 lies 3 * 8 = 24 bytes into the vtable. The call only
  // starts the creation: S_OK means the handler will be told the outcome, not that there is a
  // controller.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
  // Kept for its position: without an entry here get_BrowserVersionString would move from slot 5
  // to slot 4, and a call to it would run this method with the wrong arguments.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                              LPCWSTR headers,
                                                              ICoreWebView2WebResourceResponse** response) = 0;  // 4
  // The rule for every LPWSTR* in this header: the runtime allocates the string and the caller
  // frees it with CoTaskMemFree. An LPCWSTR goes the other way and stays the property of whoever
  // passes it.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;                           // 5
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) = 0;   // 6
  virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;  // 7
};

// One browser as its host window sees it: place, visibility, focus and lifetime. The page itself
// is reached through get_CoreWebView2, the last slot.
struct ICoreWebView2Controller : IUnknown {
  // BOOL is a four-byte int, and a getter writes all four bytes, so the variable behind the
  // pointer must be a BOOL and not a one-byte bool.
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;      // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;       // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;            // 5
  // The rectangle is in the client coordinates of the parent window. The browser does not follow
  // its parent by itself, so it has to be set again whenever the window's size changes and once
  // after creation.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;             // 6
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;   // 8
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                                          EventRegistrationToken* token) = 0;    // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;  // 11
  // Keyboard focus does not pass from the host window to the page on its own; this hands it over.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;        // 12
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;    // 13
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                 EventRegistrationToken* token) = 0;    // 15
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                  EventRegistrationToken* token) = 0;    // 17
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                              EventRegistrationToken* token) = 0;    // 19
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;                        // 21
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;                         // 22
  // Lets the browser put things it draws in windows of their own, such as drop-down lists, in the
  // right place after the host window has moved. A move leaves the bounds unchanged, so put_Bounds
  // does not cover this case.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;                         // 23
  // Shuts the browser down at once rather than when the last reference goes. The objects can still
  // be referenced afterwards, but calls on them fail, so nothing should rely on their answers once
  // this has run.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                                     // 24
  // Returns a new reference through the pointer, which the caller has to release; a ComPtr's
  // address takes it over without adding another.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;              // 25
};

// The page side of a browser: navigation, scripts, messages and events. Its own methods run from
// slot 3 to slot 60 without a gap, and the derived interfaces count on from there, so an entry
// added, dropped or moved here shifts everything behind it, in those interfaces too. The compiler
// cannot notice; the number behind each method is the check.
struct ICoreWebView2 : IUnknown {
  // The object belongs to this one browser, so settings are made for each browser separately, as
  // WebView2Session::setUpBrowser does for the main window and the popups alike. Most settings
  // take effect with the next navigation, which is why they are made before the first one.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                         // 4
  // Only starts the navigation. S_OK says the address was accepted, while a server that cannot be
  // reached shows up later in NavigationCompleted. The address needs its scheme: one without it is
  // refused at once.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                           // 5
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;           // 6
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;    // 7
  // In every such pair add_ writes a token and remove_ takes that same token, by value. The token
  // is valid only for the event and the object it came from.
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                       EventRegistrationToken* token) = 0;    // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                                      EventRegistrationToken* token) = 0;    // 11
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* handler,
                                                       EventRegistrationToken* token) = 0;    // 13
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                            EventRegistrationToken* token) = 0;    // 15
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                EventRegistrationToken* token) = 0;    // 17
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                                 EventRegistrationToken* token) = 0;    // 19
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                            EventRegistrationToken* token) = 0;    // 21
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                            EventRegistrationToken* token) = 0;    // 23
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;  // 24
  // Worth registering on every browser, as each one reports failures for itself; one browser
  // process exit can therefore be reported once per open window.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      EventRegistrationToken* token) = 0;    // 25
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;  // 26
  // Registration is asynchronous and reaches only documents created after it is done, not the one
  // already loaded. WebView2Session::waitForScripts holds back the first navigation for this
  // reason: a page loaded too early would run without the bridge.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;                // 28
  // Runs once, in the document that is loaded now, whereas the script of slot 27 runs again in
  // each new document. A script given only here is gone after the next navigation.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                  ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat,
                                                   IStream* imageStream,
                                                   ICoreWebView2CapturePreviewCompletedHandler* handler) = 0;  // 30
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                                                              // 31
  // The text is parsed, and the page finds the resulting value in the event's data. Text that is
  // not valid JSON makes the call fail and nothing is sent.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;                        // 32
  // The page gets exactly this text as a string. The signature is the same as that of slot 32, so
  // a mix-up compiles; the difference is only seen in the page, where the bridge's script hands
  // e.data on as it comes.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;                    // 33
  // Messages posted before a handler is registered are not kept for it. WebView2Session::bind
  // refuses to add a function while the main browser is not listening, as no call from a page
  // could arrive.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;    // 34
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;  // 35
  virtual HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                             ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;  // 36
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;                         // 37
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;                              // 38
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;                        // 39
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                                    // 40
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                                                 // 41
  virtual HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) = 0;  // 42
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                                                    // 43
  // With no handler the runtime opens a window of its own for the page, outside the windows this
  // program keeps track of.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;    // 44
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;  // 45
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;    // 46
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;  // 47
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;                           // 48
  // Slots 49 to 51: never called; placeholders that keep the positions.
  virtual HRESULT STDMETHODCALLTYPE unused49() = 0;
  // The empty parameter list is not the real one. It does no harm in a slot that is never called,
  // since only the position counts; to use such a slot, first give it its true name and
  // parameters, as a call through this declaration would pass no arguments.
  virtual HRESULT STDMETHODCALLTYPE unused50() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused51() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken* token) = 0;   // 52
  virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;  // 53
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;         // 54
  // Slots 55 to 58: never called; placeholders that keep the positions.
  virtual HRESULT STDMETHODCALLTYPE unused55() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused56() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused57() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused58() = 0;
  // Slot 59, right after the placeholders: 54 + 4 = 58 is the last of them. A placeholder too few
  // would make this call land on slot 58.
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;    // 59
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;  // 60
};

// The later interfaces each derive from the one before and add their own
// slots after its last. Runtimes before build 902 have no ICoreWebView2_4
// (QueryInterface answers E_NOINTERFACE), and with it no download events.
struct ICoreWebView2_2 : ICoreWebView2 {
  // Slots 61 to 67: never called.
  virtual HRESULT STDMETHODCALLTYPE unused61() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused62() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused63() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused64() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused65() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused66() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused67() = 0;
};

// ICoreWebView2_2 ends at slot 67, so this one starts at 68, and its five entries make 73 the
// first slot of ICoreWebView2_4. Neither of the two has an identifier in the list at the end; they
// are here to fill the positions between ICoreWebView2 and ICoreWebView2_4.
struct ICoreWebView2_3 : ICoreWebView2_2 {
  // Slots 68 to 72: never called.
  virtual HRESULT STDMETHODCALLTYPE unused68() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused69() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused70() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused71() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused72() = 0;
};

// Reached by asking an ICoreWebView2 for it, never by a cast: on a runtime without this interface
// the slots from 73 on would lie past the end of the vtable. Once obtained it works as an
// ICoreWebView2 too, being derived from it.
struct ICoreWebView2_4 : ICoreWebView2_3 {
  virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* handler,
                                                     EventRegistrationToken* token) = 0;    // 73
  virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;  // 74
  virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                         EventRegistrationToken* token) = 0;    // 75
  virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;  // 76
};

// Note get before put in every pair, unlike the new-window arguments.
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
  // Gives the download itself, as a reference the caller releases. Keep this object, not the
  // arguments, to follow the download after the handler has returned.
  virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;                                           // 4
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;                                            // 5
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) = 0;                                   // 6
  // A full path with the file name, not just a folder. The string is read during the call and
  // remains the caller's.
  virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) = 0;                                   // 7
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;                                         // 8
  // TRUE hides the runtime's own download display for this download; the download goes on all the
  // same. Stopping it is the business of put_Cancel.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                                          // 9
  // Slot 10 follows; this program calls it not.
};

// One running or finished download. It stays usable for as long as a reference is held, so
// progress and outcome can be read at any time after the event that delivered it.
struct ICoreWebView2DownloadOperation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;    // 3
  virtual HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(
      ICoreWebView2EstimatedEndTimeChangedEventHandler* handler, EventRegistrationToken* token) = 0;   // 5
  virtual HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken token) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                                     EventRegistrationToken* token) = 0;                      // 7
  virtual HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) = 0;                    // 8
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                                                 // 9
  virtual HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) = 0;                   // 10
  virtual HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mimeType) = 0;                                       // 11
  // The size the server announced, or -1 when it announced none, so a percentage must not be
  // worked out before checking for a value above zero. The type is signed and 64 bits wide:
  // downloads beyond 4 GB fit.
  virtual HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* total) = 0;                                // 12
  virtual HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* received) = 0;                                   // 13
  virtual HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* endTime) = 0;                                // 14
  // The path the file is really written to, which can differ from the one first proposed, for
  // instance when a file of that name was already there.
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) = 0;                                     // 15
  virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) = 0;                        // 16
  // The enum behind this pointer has no named values, but with int as its fixed type it is
  // complete and four bytes wide, which is what the runtime writes.
  virtual HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;                                                             // 18
  // Slots 19 to 21 follow; this program calls none of them.
};

// The switches of one browser, in pairs of get before put. In each pair the odd slot reads and the
// even slot writes, which is a quick check when a line is added.
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) = 0;            // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;             // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) = 0;    // 5
  // The bridge depends on this staying TRUE, which is the runtime's default: switched off, posted
  // messages no longer raise WebMessageReceived and functions bound for the page are never called.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;     // 6
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* areEnabled) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL areEnabled) = 0;   // 8
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) = 0;      // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;       // 10
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) = 0;      // 11
  // Covers the developer tools' keyboard shortcut as well as the menu entry, so it is needed even
  // where context menus are switched off.
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;       // 12
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;      // 13
  // Takes away the whole default menu, copy and paste included; the keyboard shortcuts for these
  // go on working.
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;       // 14
  // Slots 15 to 20 follow; this program calls none of them.
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that posted the message, as the runtime knows it and not as the
  // page claims. It is the value to go by when only certain pages may call the program.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;                            // 3
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* webMessageAsJson) = 0;        // 4
  // Fails when the page posted something other than a string, for example an object or a number,
  // and then there is no text to use. Slot 4 answers in those cases too, but gives a string with
  // its JSON quotes and escapes.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* webMessageAsString) = 0;  // 5
};

// Note put before get at slots 4/5 and 6/7.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  // The address the new window was asked for. A window.open without an address gives about:blank,
  // since the opening page may mean to fill the window by script.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                                     // 3
  // The browser given here becomes the page's new window and so keeps its link to the opener. It
  // has to come from the same environment as the opener, which is why
  // WebView2Session::newWindowRequested passes its environment along, and it has to be set before
  // the deferral is completed.
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;                  // 4
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;                 // 5
  // TRUE without a new window set means no window opens at all, as for an address handed to
  // another program. The order matters here: with slots 6 and 7 exchanged, put_Handled(TRUE) would
  // run get_Handled, which would take the 1 for an address to write to.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                                // 6
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;                               // 7
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;               // 8
  // A popup's browser is ready only when WebView2Session::browserCreated is called, long after the
  // event's handler has returned. The deferral keeps the request open until then and has to be
  // taken while the handler still runs.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;            // 9
  virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) = 0;  // 10
};

// What window.open asked for; the size counts only when HasSize.
struct ICoreWebView2WindowFeatures : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* value) = 0;      // 4
  // UINT32, while Win32 window positions are signed ints, so the value needs a conversion and a
  // range check before it is used to place a window. The same goes for the three values below.
  virtual HRESULT STDMETHODCALLTYPE get_Left(UINT32* value) = 0;       // 5
  virtual HRESULT STDMETHODCALLTYPE get_Top(UINT32* value) = 0;        // 6
  // Height comes before width. For a window.open with width=400,height=300 slot 7 answers 300 and
  // slot 8 answers 400; both have the same type, so exchanging the two lines would compile and
  // give windows lying on their side.
  virtual HRESULT STDMETHODCALLTYPE get_Height(UINT32* value) = 0;     // 7
  virtual HRESULT STDMETHODCALLTYPE get_Width(UINT32* value) = 0;      // 8
  // Slots 9 to 12 follow; this program calls none of them.
};

struct ICoreWebView2Deferral : IUnknown {
  // Has to be reached on every path, also when the popup's browser could not be created: until
  // then the script in the opening page stays stuck in its window.open.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;  // 3
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;  // 3
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                                           // 3
  // TRUE when the navigation came from something the user did, such as clicking a link, and FALSE
  // for one the page started by script alone.
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;                     // 4
  // A redirect raises the starting event again with the new address, so a check of the address in
  // that handler sees each hop and not only the first.
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;                           // 5
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;                                       // 7
  // TRUE stops the navigation and leaves the present page where it is. It counts only if set
  // before the handler returns.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;                                        // 8
  // The same number comes back in ICoreWebView2NavigationCompletedEventArgs. Comparing the two
  // tells whether a completion belongs to the latest navigation or to an earlier one it replaced,
  // and redirects keep the number.
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;                         // 9
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  // Read this before the status: the error status says something only when this is FALSE.
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;                             // 3
  // One of the values named above or another number of the runtime's, so a list of cases needs an
  // answer for the rest.
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;                     // 5
};

// The interface identifiers, for __uuidof and ComPtr::As.
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5,
                0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)
__CRT_UUID_DECL(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9,
                0xf5, 0xbd, 0xe7, 0xf6, 0x8c)
__CRT_UUID_DECL(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f)
__CRT_UUID_DECL(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e)
__CRT_UUID_DECL(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89, 0x8e, 0xa0,
                0x1e, 0xcb, 0xd2)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventArgs, 0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92, 0xe3, 0xd5, 0x42,
                0xef, 0xf8, 0x49)
__CRT_UUID_DECL(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb99369f3, 0x9b11, 0x47b5, 0xbc,
                0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7,
                0xab, 0x56, 0x51)
__CRT_UUID_DECL(ICoreWebView2WindowCloseRequestedEventHandler, 0x5c19e9e0, 0x092f, 0x486b, 0xaf, 0xfa, 0xca, 0x82, 0x31,
                0x91, 0x30, 0x39)
__CRT_UUID_DECL(ICoreWebView2ContainsFullScreenElementChangedEventHandler, 0xe45d98b1, 0xafef, 0x45be, 0x8b, 0xaf, 0x6c,
                0x77, 0x28, 0x86, 0x7f, 0x73)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b,
                0xc7, 0xf1)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f,
                0xbd, 0x76, 0xe3)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76, 0x04, 0xf2,
                0x5f, 0x2e, 0x49)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventHandler, 0xd33a35bf, 0x1c49, 0x4f98, 0x93, 0xab, 0x00, 0x6e, 0x05,
                0x33, 0xfe, 0x1c)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventArgs, 0x30d68b7d, 0x20d9, 0x4752, 0xa9, 0xca, 0xec, 0x84, 0x48,
                0xfb, 0xb5, 0xc1)
__CRT_UUID_DECL(ICoreWebView2_4, 0x20d02d59, 0x6df2, 0x42dc, 0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02)
__CRT_UUID_DECL(ICoreWebView2DownloadStartingEventHandler, 0xefedc989, 0xc396, 0x41ca, 0x83, 0xf7, 0x07, 0xf8, 0x45,
                0xa5, 0x57, 0x24)
// The fact sheet gives no identifier for this handler: answering as itself
// only to IUnknown (and to the null identifier nobody asks for) is what is
// left. A runtime that asks for its own identifier gets E_NOINTERFACE, and
// the window keeps the title it had.
__CRT_UUID_DECL(ICoreWebView2DocumentTitleChangedEventHandler, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
