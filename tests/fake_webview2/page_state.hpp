// What the page itself does that changes how the runtime answers: a
// beforeunload guard, and a renderer that stops answering. A crashed frame's
// renderer changes neither: the frame shows an error page and the main frame
// runs on (concepts: process-related events).
//
// A navigation runs the page's beforeunload before NavigationStarting is
// raised (WebView2Feedback #635): with a guard, the runtime shows its own
// "Leave site?" dialog and the navigation starts only if the user leaves;
// if the user stays, nothing at all is raised. A hung renderer cannot run
// beforeunload: the navigation waits until the page answers again.
// While hung, ProcessFailed with RENDER_PROCESS_UNRESPONSIVE (2) is raised
// again and again "until the process becomes responsive again" (learn.microsoft.com,
// concepts: process-related events); nothing is raised when it does.
//
// Knobs:
//   KORVALINDE_FAKE_WEBVIEW2_BEFOREUNLOAD           none (default): pages have no guard; else
//                                                   every page but about:blank has one and the
//                                                   user answers its dialog: leave, stay, or
//                                                   ask (waits for an "answer" line)
//   KORVALINDE_FAKE_WEBVIEW2_UNRESPONSIVE_INTERVAL  milliseconds between two reports of a hung
//                                                   page (default 15000, the documentation's example)
#pragma once
#include <functional>
#include <string>

#include "com_object.hpp"

namespace fake {

// The program navigates `webView`, which shows `current`: `proceed` runs
// once the page agrees to be left (at once without a guard), never if the
// user stays.
void leavePage(Object* webView, const std::wstring& current, std::function<void()> proceed);

// Lines of the events file (raised_events.hpp).
void setGuard(Object* webView, const std::string& answer);  // none, leave, stay or ask
void answerDialog(Object* webView, const std::string& answer);
void hang(Object* webView);
void answerAgain(Object* webView);
// Reload: a new document, so the guard the page set (over what the user
// typed) is gone; a hung page is taken to answer again (not documented
// either way).
void pageReloaded(Object* webView);

}  // namespace fake
