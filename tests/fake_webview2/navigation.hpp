// The web view's top-level navigations: NavigationStarting, then
// NavigationCompleted, raised to the program's handlers from the task queue.
//
// Knob: KORVALINDE_FAKE_WEBVIEW2_NAVIGATION_FAILS names a
// COREWEBVIEW2_WEB_ERROR_STATUS without its prefix (CANNOT_CONNECT,
// CERTIFICATE_IS_INVALID, UNKNOWN...), optionally followed by "*N": the first
// Navigate (the first N) then completes with IsSuccess FALSE and that status;
// later navigations succeed.
//
// Knob: KORVALINDE_FAKE_WEBVIEW2_FOLLOW_LINK=1: once a page given by
// NavigateToString has loaded, the user follows its first link (href="...").
#pragma once
#include <functional>
#include <string>

#include "com_object.hpp"

namespace fake {

// `webView` is the ICoreWebView2 that navigates, to `uri`; `html` for
// NavigateToString. IsUserInitiated is TRUE for the program's own calls
// ("Navigations initiated via WebView2 APIs are considered as user
// initiated", L: icorewebview2navigationstartingeventargs) and for the
// user's; `shown` hears whether the page was shown (not cancelled). With
// `download`, the response is a download: the navigation fails with
// CONNECTION_ABORTED, then `download` runs (downloads.hpp).
void raiseNavigation(Object* webView, std::wstring uri, const wchar_t* html = nullptr, BOOL userInitiated = TRUE,
                     std::function<void(bool shown)> shown = {}, std::function<void()> download = {});

}  // namespace fake
