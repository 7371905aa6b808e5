// Events the runtime raises on its own, on a test's word: the file named by
// KORVALINDE_FAKE_WEBVIEW2_EVENTS is read from the program's message loop
// while it runs, and each new line raises one event on the browsers of the
// log ("view" n: the n-th controller made):
//   newWindow <view> <address> [<width> <height>] [unasked] [download]
//                                                  NewWindowRequested, as window.open asks;
//                                                  IsUserInitiated FALSE with "unasked"; the
//                                                  new window then loads the address, whose
//                                                  response is a download with "download"
//                                                  (downloads.hpp)
//   closeRequest <view>                            WindowCloseRequested (window.close(); also
//                                                  raised in the main browser until the user
//                                                  navigates, WebView2Feedback #2573)
//   processFailed <views> <kind>                   ProcessFailed on each of <views> ("1,2,3"):
//                                                  one renderer serves frames of several
//                                                  browsers, and "every WebView2 control where
//                                                  content is impacted" gets a report
//                                                  (concepts: process-related events); kind 0
//                                                  (the browser process exited) on every open
//                                                  browser; kind 3 (a frame's renderer) leaves
//                                                  the page as it is (page_state.hpp)
//   dpiChanged <view> <dpi> <left> <top> <right> <bottom>
//                                                  WM_DPICHANGED with that suggested rectangle to
//                                                  the browser's window, as Windows sends it when
//                                                  the window reaches a monitor of another scale
//                                                  (sent from inside the program's process, where
//                                                  Windows' own message would come from)
//   guard <view> none|leave|stay|ask               the page's beforeunload guard (page_state.hpp)
//   answer <view> leave|stay                       the user answers the page's "Leave site?" dialog
//   hang <view>                                    the page stops answering: RENDER_PROCESS_UNRESPONSIVE
//                                                  again and again
//   answers <view>                                 the page answers again: the reports stop
//   call <view> <page call>                        the page calls the program once, a line of
//                                                  KORVALINDE_FAKE_WEBVIEW2_CALLS' form (the page
//                                                  cannot know whether the user clicked: its word
//                                                  on activation is in the line)
//   pressAndCall <view> <page call>                a key press (SendInput) and, at once, that call
//                                                  (on Windows the call's notice, a posted message,
//                                                  can then be handled before the press's raw input)
//   drop <view> <address> [unasked]                the user drops a file or a link from another
//                                                  program on the browser (webview2-behaviour.md,
//                                                  "Dropping files and links"): NewWindowRequested for
//                                                  it, as for a dropped file (F2527, F2313); with
//                                                  KORVALINDE_FAKE_WEBVIEW2_DROP=navigation the browser's
//                                                  own navigation to it instead (what a dropped link
//                                                  raises is not documented), "dropSettled" in the log
//                                                  saying whether it was shown. IsUserInitiated FALSE
//                                                  with "unasked" (no source says which a drop is)
//   fullScreen <view> on|off                       an element of the page goes full screen, or
//                                                  leaves it (document.exitFullscreen() or the
//                                                  user's Esc, which the host cannot tell apart,
//                                                  WebView2Feedback #2770): ContainsFullScreenElementChanged,
//                                                  raised for a change only; a navigation or reload
//                                                  of the page leaves it too
//   type <view>                                    the user types a letter (SendInput): it reaches
//                                                  the page only where the focus is in the
//                                                  browser's window (browser_window.hpp)
//   title <view> <text>                            the page's title becomes <text> (the rest of the
//                                                  line): DocumentTitleChanged
//   download <view> <address>, downloadEnds <n> completed|interrupted
//                                                  see downloads.hpp
#pragma once
#include <string>
#include <vector>

#include "com_object.hpp"

namespace fake {

// Starts reading the file, once.
void startRaisingEvents();

// From the runtime's objects (fake_runtime.cpp).
std::vector<Object*> liveWebViews();  // of controllers not closed, oldest first
// The page a new window shows once the program handed it over.
void showInNewWindow(Object* webView, const std::wstring& address, bool download);
// The page a browser shows after a navigation the runtime made itself.
void showNavigated(Object* webView, const std::wstring& address);
void setTitle(Object* webView, const std::wstring& title);
int scriptsInFlight(const Object* webView);
// Sets whether an element of the page is full screen, raising
// ContainsFullScreenElementChanged if that changed.
void changeFullScreen(Object* webView, bool fullScreen);
void postPageCall(Object* webView, const std::string& line);
HWND parentWindow(const Object* webView);
// Every browser of the environment is gone; the profile folder may still be
// held for a while (KORVALINDE_FAKE_WEBVIEW2_HELD_AFTER_EXIT).
void browserProcessExited();

// ProcessFailed of `kind` to the program's handlers on `webView`.
void raiseProcessFailed(Object* webView, int kind);

}  // namespace fake
