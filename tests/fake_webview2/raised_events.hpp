// Events the runtime raises on its own, on a test's word: the file named by
// KORVALINDE_FAKE_WEBVIEW2_EVENTS is read from the program's message loop
// while it runs, and each new line raises one event on the browsers of the
// log ("view" n: the n-th controller made):
//   newWindow <view> <address> [<width> <height>]  NewWindowRequested, as window.open asks
//   closeRequest <view>                            WindowCloseRequested (window.close())
//   processFailed <view> <kind>                    ProcessFailed; kind 0 (the browser process
//                                                  exited) on every open browser
//   guard <view> none|leave|stay|ask               the page's beforeunload guard (page_state.hpp)
//   answer <view> leave|stay                       the user answers the page's "Leave site?" dialog
//   hang <view>                                    the page stops answering: RENDER_PROCESS_UNRESPONSIVE
//                                                  again and again
//   answers <view>                                 the page answers again: the reports stop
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
void showInNewWindow(Object* webView, const std::wstring& address);
int scriptsInFlight(const Object* webView);

// ProcessFailed of `kind` to the program's handlers on `webView`.
void raiseProcessFailed(Object* webView, int kind);

}  // namespace fake
