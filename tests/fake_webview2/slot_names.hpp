// Method names by vtable slot, as the WebView2 binary interface orders them.
// They name the log lines; the tables of functions are set up by slot number.
#pragma once
#include <cstddef>

namespace fake {

// Gives each faked COM interface an array of method names in which the index is the vtable slot.
// The arrays serve two ends: their length, through countOf, sizes the function table, and their
// entries name the calls in the log. Each starts with the three IUnknown methods, so an
// interface's own first method is slot 3. Order is therefore the contract: a name added, dropped
// or moved shifts the ones after it away from the functions that setSlot places by number, and the
// compiler cannot notice. Here slot 3 creates a controller and slot 7, the last, removes a version
// handler.
inline constexpr const char* kEnvironmentSlots[] = {"QueryInterface",
                                                    "AddRef",
                                                    "Release",
                                                    "CreateCoreWebView2Controller",
                                                    "CreateWebResourceResponse",
                                                    "get_BrowserVersionString",
                                                    "add_NewBrowserVersionAvailable",
                                                    "remove_NewBrowserVersionAvailable"};

// The 26 names run from slot 0 to get_CoreWebView2 at 25, the method through which a program gets
// from the controller to its web view. Events take two neighbouring slots, add_ and then remove_,
// as with GotFocus at 15 and 16. SetBoundsAndZoomFactor at 11 and MoveFocus at 12 stand between
// such pairs, so a slot cannot be worked out from a pattern here; count it from the top.
inline constexpr const char* kControllerSlots[] = {"QueryInterface",
                                                   "AddRef",
                                                   "Release",
                                                   "get_IsVisible",
                                                   "put_IsVisible",
                                                   "get_Bounds",
                                                   "put_Bounds",
                                                   "get_ZoomFactor",
                                                   "put_ZoomFactor",
                                                   "add_ZoomFactorChanged",
                                                   "remove_ZoomFactorChanged",
                                                   "SetBoundsAndZoomFactor",
                                                   "MoveFocus",
                                                   "add_MoveFocusRequested",
                                                   "remove_MoveFocusRequested",
                                                   "add_GotFocus",
                                                   "remove_GotFocus",
                                                   "add_LostFocus",
                                                   "remove_LostFocus",
                                                   "add_AcceleratorKeyPressed",
                                                   "remove_AcceleratorKeyPressed",
                                                   "get_ParentWindow",
                                                   "put_ParentWindow",
                                                   "NotifyParentWindowPositionChanged",
                                                   "Close",
                                                   "get_CoreWebView2"};

// ICoreWebView2's slots 0 to 60, then those of ICoreWebView2_2 (from 61), _3 (from 68)
// and _4 (from 73), each deriving from the one before.
inline constexpr const char* kWebViewSlots[] = {"QueryInterface",
                                                "AddRef",
                                                "Release",
                                                "get_Settings",
                                                "get_Source",
                                                "Navigate",
                                                "NavigateToString",
                                                "add_NavigationStarting",
                                                "remove_NavigationStarting",
                                                "add_ContentLoading",
                                                "remove_ContentLoading",
                                                "add_SourceChanged",
                                                "remove_SourceChanged",
                                                "add_HistoryChanged",
                                                "remove_HistoryChanged",
                                                "add_NavigationCompleted",
                                                "remove_NavigationCompleted",
                                                "add_FrameNavigationStarting",
                                                "remove_FrameNavigationStarting",
                                                "add_FrameNavigationCompleted",
                                                "remove_FrameNavigationCompleted",
                                                "add_ScriptDialogOpening",
                                                "remove_ScriptDialogOpening",
                                                "add_PermissionRequested",
                                                "remove_PermissionRequested",
                                                "add_ProcessFailed",
                                                "remove_ProcessFailed",
                                                "AddScriptToExecuteOnDocumentCreated",
                                                "RemoveScriptToExecuteOnDocumentCreated",
                                                "ExecuteScript",
                                                "CapturePreview",
                                                "Reload",
                                                "PostWebMessageAsJson",
                                                "PostWebMessageAsString",
                                                "add_WebMessageReceived",
                                                "remove_WebMessageReceived",
                                                "CallDevToolsProtocolMethod",
                                                "get_BrowserProcessId",
                                                "get_CanGoBack",
                                                "get_CanGoForward",
                                                "GoBack",
                                                "GoForward",
                                                "GetDevToolsProtocolEventReceiver",
                                                "Stop",
                                                "add_NewWindowRequested",
                                                "remove_NewWindowRequested",
                                                "add_DocumentTitleChanged",
                                                "remove_DocumentTitleChanged",
                                                "get_DocumentTitle",
                                                "AddHostObjectToScript",
                                                "RemoveHostObjectFromScript",
                                                "OpenDevToolsWindow",
                                                "add_ContainsFullScreenElementChanged",
                                                "remove_ContainsFullScreenElementChanged",
                                                "get_ContainsFullScreenElement",
                                                "add_WebResourceRequested",
                                                "remove_WebResourceRequested",
                                                "AddWebResourceRequestedFilter",
                                                "RemoveWebResourceRequestedFilter",
                                                "add_WindowCloseRequested",
                                                "remove_WindowCloseRequested",
                                                "add_WebResourceResponseReceived",
                                                "remove_WebResourceResponseReceived",
                                                "NavigateWithWebResourceRequest",
                                                "add_DOMContentLoaded",
                                                "remove_DOMContentLoaded",
                                                "get_CookieManager",
                                                "get_Environment",
                                                "TrySuspend",
                                                "Resume",
                                                "get_IsSuspended",
                                                "SetVirtualHostNameToFolderMapping",
                                                "ClearVirtualHostNameToFolderMapping",
                                                "add_FrameCreated",
                                                "remove_FrameCreated",
                                                "add_DownloadStarting",
                                                "remove_DownloadStarting"};

// The nine settings, each a get at 3 + 2i and a put at 4 + 2i.
inline constexpr const char* kSettingNames[] = {
    "IsScriptEnabled",       "IsWebMessageEnabled",  "AreDefaultScriptDialogsEnabled",
    "IsStatusBarEnabled",    "AreDevToolsEnabled",   "AreDefaultContextMenusEnabled",
    "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled"};
// Nine pointers' worth of bytes divided by the size of one gives 9. It is spelled out with sizeof
// because countOf is declared further down. With the get and put of each setting after the three
// IUnknown slots, the settings interface has 3 + 2 * 9 = 21 slots, which the next array has to
// match.
inline constexpr std::size_t kSettingCount = sizeof kSettingNames / sizeof kSettingNames[0];

// Repeats kSettingNames in the same order with get_ and put_ in front, so the two arrays have to
// change together. For example AreDevToolsEnabled is name 4, so its get is at 3 + 2 * 4 = 11 and
// its put at 12. Swapping two settings in one array alone would make a slot worked out from the
// index log another setting's name.
inline constexpr const char* kSettingsSlots[] = {"QueryInterface",
                                                 "AddRef",
                                                 "Release",
                                                 "get_IsScriptEnabled",
                                                 "put_IsScriptEnabled",
                                                 "get_IsWebMessageEnabled",
                                                 "put_IsWebMessageEnabled",
                                                 "get_AreDefaultScriptDialogsEnabled",
                                                 "put_AreDefaultScriptDialogsEnabled",
                                                 "get_IsStatusBarEnabled",
                                                 "put_IsStatusBarEnabled",
                                                 "get_AreDevToolsEnabled",
                                                 "put_AreDevToolsEnabled",
                                                 "get_AreDefaultContextMenusEnabled",
                                                 "put_AreDefaultContextMenusEnabled",
                                                 "get_AreHostObjectsAllowed",
                                                 "put_AreHostObjectsAllowed",
                                                 "get_IsZoomControlEnabled",
                                                 "put_IsZoomControlEnabled",
                                                 "get_IsBuiltInErrorPageEnabled",
                                                 "put_IsBuiltInErrorPageEnabled"};

// Six slots, of which three are the interface's own: the sender's address at 3, the message as
// JSON at 4 and the message as a string at 5. The last is the one name here with Try in front, and
// it has to be kept, since the names follow the interface.
inline constexpr const char* kMessageArgsSlots[] = {
    "QueryInterface", "AddRef", "Release", "get_Source", "get_WebMessageAsJson", "TryGetWebMessageAsString"};

// In this interface put_ comes before get_: put_NewWindow is 4 and get_NewWindow 5, put_Handled is
// 6 and get_Handled 7. The settings and the download args have them the other way round, so
// copying their order here would swap reads and writes. raiseNewWindow fills slots 3 to 10 by
// these numbers. Its functions write their names to the log as literals, so a name changed here
// does not change those log lines.
inline constexpr const char* kNewWindowArgsSlots[] = {
    "QueryInterface",      "AddRef",        "Release",           "get_Uri",
    "put_NewWindow",       "get_NewWindow", "put_Handled",       "get_Handled",
    "get_IsUserInitiated", "GetDeferral",   "get_WindowFeatures"};

// featureValue takes its log name straight from this array and picks its field by the same number:
// 4 is get_HasSize, 7 get_Height and 8 get_Width. Height comes before width, the reverse of the
// events file, where the width is written first. Moving an entry would log one getter's name for
// another's answer.
inline constexpr const char* kWindowFeaturesSlots[] = {"QueryInterface",
                                                       "AddRef",
                                                       "Release",
                                                       "get_HasPosition",
                                                       "get_HasSize",
                                                       "get_Left",
                                                       "get_Top",
                                                       "get_Height",
                                                       "get_Width",
                                                       "get_ShouldDisplayMenuBar",
                                                       "get_ShouldDisplayStatus",
                                                       "get_ShouldDisplayToolbar",
                                                       "get_ShouldDisplayScrollBars"};

// countOf gives 4 here, so the table has room for the IUnknown methods and for Complete at slot 3,
// the one function argsGetDeferral sets itself. The log name "Complete" is a literal in
// deferralComplete, and a test that looks for it depends on that literal.
inline constexpr const char* kDeferralSlots[] = {"QueryInterface", "AddRef", "Release", "Complete"};

// The kind of failure, at slot 3, is all this first version of the args interface offers beyond
// IUnknown. A further name here would lengthen the table without giving the new slot a function,
// as raiseProcessFailed sets slot 3 alone.
inline constexpr const char* kProcessFailedArgsSlots[] = {"QueryInterface", "AddRef", "Release",
                                                          "get_ProcessFailedKind"};

// Ten slots, with the interface's own from 3 to 9. Cancel is a pair with the get first, at 7 and
// 8. get_IsUserInitiated is slot 4 here but 8 in the new window args, so a slot number means
// nothing without its interface.
inline constexpr const char* kNavigationStartingArgsSlots[] = {
    "QueryInterface",     "AddRef",     "Release",    "get_Uri",         "get_IsUserInitiated", "get_IsRedirected",
    "get_RequestHeaders", "get_Cancel", "put_Cancel", "get_NavigationId"};

// get_NavigationId is at 5 here and at 9 in the starting args. It is the number that ties the two
// events of one navigation together, so a function set for it has to go to a different slot in
// each table.
inline constexpr const char* kNavigationCompletedArgsSlots[] = {
    "QueryInterface", "AddRef", "Release", "get_IsSuccess", "get_WebErrorStatus", "get_NavigationId"};

// Has 11 entries, as many as the new window args, so a mix-up of the two arrays would still give a
// table of the right size. The slots differ, though: get_Handled is 8 here and 7 there, and
// GetDeferral is 10 here and 9 there. The get comes before the put in each of the three pairs,
// Cancel, ResultFilePath and Handled.
inline constexpr const char* kDownloadStartingArgsSlots[] = {"QueryInterface",
                                                             "AddRef",
                                                             "Release",
                                                             "get_DownloadOperation",
                                                             "get_Cancel",
                                                             "put_Cancel",
                                                             "get_ResultFilePath",
                                                             "put_ResultFilePath",
                                                             "get_Handled",
                                                             "put_Handled",
                                                             "GetDeferral"};

// Three event pairs fill slots 3 to 8, the getters run from 9 to 17, and the actions Cancel, Pause
// and Resume take 18 to 20. One more getter, get_CanResume, follows them at 21, so the getters are
// not one unbroken block. get_TotalBytesToReceive at 12 comes before get_BytesReceived at 13; both
// are byte counts, so a swap would show up only as odd progress figures.
inline constexpr const char* kDownloadOperationSlots[] = {"QueryInterface",
                                                          "AddRef",
                                                          "Release",
                                                          "add_BytesReceivedChanged",
                                                          "remove_BytesReceivedChanged",
                                                          "add_EstimatedEndTimeChanged",
                                                          "remove_EstimatedEndTimeChanged",
                                                          "add_StateChanged",
                                                          "remove_StateChanged",
                                                          "get_Uri",
                                                          "get_ContentDisposition",
                                                          "get_MimeType",
                                                          "get_TotalBytesToReceive",
                                                          "get_BytesReceived",
                                                          "get_EstimatedEndTime",
                                                          "get_ResultFilePath",
                                                          "get_State",
                                                          "get_InterruptReason",
                                                          "Cancel",
                                                          "Pause",
                                                          "Resume",
                                                          "get_CanResume"};

// Taking the array by reference keeps its length in the type, from which N is deduced. A pointer
// does not match, so passing one is a compile error and not a wrong count. Being constexpr, the
// result can be a template argument, as in baseTable<countOf(kDeferralSlots)>(), which becomes
// baseTable<4>().
template <typename T, std::size_t N>
constexpr std::size_t countOf(T (&)[N]) {
  // Counts elements, not bytes, and includes the three IUnknown entries.
  return N;
}

}  // namespace fake
