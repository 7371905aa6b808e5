// Downloads. DownloadStarting lives on ICoreWebView2_4 (runtime build 902 and
// later, webview2-abi.md §3.10); an older runtime raises nothing and every
// download goes the default way, with the runtime's own flyout. A navigation
// whose response turns out to be a download first completes as a failed
// navigation (IsSuccess FALSE, CONNECTION_ABORTED) and DownloadStarting
// follows it (WebView2Feedback #4417, #5172); the page stays. The handler may
// cancel it ("the download is not saved", INTERRUPTED) or set Handled (no
// flyout for this download); otherwise the download runs and its operation's
// StateChanged reports the state it moves to: COMPLETED or INTERRUPTED
// (Cancel() on the operation: INTERRUPTED too). The operation's events come
// only to handlers the program added on an operation it kept (#2180).
//
// Lines of the events file (raised_events.hpp):
//   download <view> <address>                  the page follows a link to a download
//   downloadEnds <n> completed|interrupted     the n-th download started ends
// and a new window whose first load is a download: newWindow ... download.
#pragma once
#include <string>

#include "com_object.hpp"

namespace fake {

// The runtime has ICoreWebView2_4, by its version (fake_runtime.cpp).
bool hasDownloadEvents();

// `webView` navigates to `uri`, whose response is a download.
void navigateToDownload(Object* webView, const std::wstring& uri);
void endDownload(int number, bool completed);

}  // namespace fake
