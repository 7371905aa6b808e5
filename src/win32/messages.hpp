// The program's private window messages and timer ids, all in one place so
// that no two share a number. Each message is posted to one of the program's
// windows (a HostWindow, or the session's message-only window) and handled
// from the message loop, never inside the call that posted it.
#pragma once
#include <windows.h>

#include <initializer_list>

namespace korvalinde::win32 {

// ---- every window's, handled by HostWindow itself ----

// Page messages wait in the window's BrowserHost, for answerPageMessages().
// No parameters.
constexpr UINT kPageMessagesWaiting = WM_APP + 1;
// The offline page asks for a retry of the application at once (retryNow()).
// No parameters.
constexpr UINT kRetryNow = WM_APP + 2;
// The window's browser reported a failed process. wParam: the
// COREWEBVIEW2_PROCESS_FAILED_KIND.
constexpr UINT kBrowserFailed = WM_APP + 3;
// After BrowserHost::askToClose(): the page was left, the window may go.
// No parameters.
constexpr UINT kPageAgreedToClose = WM_APP + 4;
// The user answered the window's hang question. wParam: the Answer (first: wait).
constexpr UINT kHangAnswered = WM_APP + 5;
// The page called window.close() (WindowCloseRequested); the user's close is
// WM_CLOSE. No parameters.
constexpr UINT kPageClosed = WM_APP + 6;
// An element of the window's page went full screen or left it. No parameters.
constexpr UINT kFullScreenChanged = WM_APP + 7;
// The user answered the main window's question about running downloads.
// wParam: the Answer (first: keep the program, second: stop them).
constexpr UINT kDownloadsAnswered = WM_APP + 8;

// ---- the session's message-only window's (PostedStep) ----

// The session's posted work is due (PostedStep::Owner::goOn()). No parameters.
constexpr UINT kStepDue = WM_APP + 16;

// ---- timers (SetTimer ids on one of the program's windows) ----

// The windows' next retry of the application while it cannot be reached,
// on the main window (Retries, handed back to due()).
constexpr UINT_PTR kRetryTimer = 1;
// The reports of a hung page, repeated while it stays hung, are overdue.
constexpr UINT_PTR kHangTimer = 2;
// Wakes the main window's wait before the browser is tried again; nobody
// answers it.
constexpr UINT_PTR kRetryPauseTimer = 3;

namespace messages {
template <typename Number>
constexpr bool allDifferent(std::initializer_list<Number> numbers) {
  for (const Number* a = numbers.begin(); a != numbers.end(); ++a) {
    for (const Number* b = a + 1; b != numbers.end(); ++b) {
      if (*a == *b) return false;
    }
  }
  return true;
}
constexpr bool allWithin(std::initializer_list<UINT> numbers, UINT first, UINT last) {
  for (const UINT number : numbers) {
    if (number < first || number > last) return false;
  }
  return true;
}
}  // namespace messages

// All within WM_APP's range, which no system or control message uses; the
// message-only window hears only its own, apart from the HostWindow's all the
// same, so that one sent to the wrong window is never taken for another.
static_assert(messages::allDifferent<UINT>({kPageMessagesWaiting, kRetryNow, kBrowserFailed, kPageAgreedToClose,
                                            kHangAnswered, kPageClosed, kFullScreenChanged, kDownloadsAnswered,
                                            kStepDue}));
static_assert(messages::allWithin({kPageMessagesWaiting, kRetryNow, kBrowserFailed, kPageAgreedToClose, kHangAnswered,
                                   kPageClosed, kFullScreenChanged, kDownloadsAnswered, kStepDue},
                                  WM_APP, 0xBFFF));
static_assert(messages::allDifferent<UINT_PTR>({kRetryTimer, kHangTimer, kRetryPauseTimer}));

}  // namespace korvalinde::win32
