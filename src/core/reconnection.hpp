// What the program does when the web application cannot be reached: its own
// page in place of the engine's error page, and retries of the address that
// failed, with a back-off, until the application loads again. Each shell
// reports what its engine tells it (the main window's navigations, activation,
// network changes) and does what this says.
#pragma once
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/constants.hpp"

namespace korvalinde {

// Why a navigation failed, in the engines' common terms. Each shell maps its
// engine's error values here; what counts as the network is decided below.
enum class NavigationError {
  disconnected,
  cannotConnect,
  hostNameNotResolved,
  serverUnreachable,
  timedOut,
  connectionAborted,
  connectionReset,
  certificate,
  cancelled,  // by the user or the page, or replaced by another navigation
  other,      // anything else, an HTTP error page among them
};

// True for the failures that waiting and trying again can mend.
bool isNetworkError(NavigationError error);

class Reconnection {
 public:
  // The main window's navigation to `address` failed. True when the shell is
  // to show kOfflinePage (scripts.hpp) in place of the engine's page and to call
  // retry(scheduled) after delay(). A failure of another kind ends any
  // waiting, and the schedule starts afresh.
  bool failed(std::string_view address, NavigationError error);
  // A navigation of the main window completed without failure. The first one
  // after failed() returned true is the offline page itself.
  void completed();

  enum class Trigger {
    scheduled,  // the delay has passed; the next delay doubles
    now,        // the button, the window activated again, the network changed
  };
  // The address to load again, or nothing when no retry is waiting.
  std::optional<std::string> retry(Trigger trigger);

  bool waiting() const { return address_.has_value(); }
  std::chrono::milliseconds delay() const { return delay_; }

 private:
  std::optional<std::string> address_;  // waiting to be loaded again
  bool pageLoading_ = false;
  std::chrono::milliseconds delay_ = kFirstRetryDelay;
};

// One back-off for every window waiting on the application: the windows that
// cannot reach it retry together, first after kFirstRetryDelay, then each
// time after twice the last delay up to the longest, however many windows
// wait and whenever each one failed; a server that went down for all of
// them is asked once a round, not on as many schedules as there are
// windows. `Waiter` is the shell's watch of one window; the shell keeps one
// timer for the schedule.
template <typename Waiter>
class RetrySchedule {
 public:
  // `waiter`'s Reconnection said to retry (failed() was true), at first or
  // after a retry. True when the shell is to start its timer for delay()
  // now: nobody waited before. A waiter that joins a running schedule
  // retries with the others at its next round.
  bool waiting(Waiter* waiter) {
    if (Member* member = find(waiter)) {
      member->underWay = false;
      return false;
    }
    members_.push_back({waiter, false});
    return members_.size() == 1;
  }
  // The timer ran out: the waiters to retry now, and the next delay is twice
  // this one. One whose last retry is still under way (a slow server) is
  // left to it rather than cut short. The shell starts its timer again while
  // running().
  std::vector<Waiter*> due() {
    delay_ = std::min(delay_ * 2, kLongestRetryDelay);
    return retryAll();
  }
  // `waiter` loaded the application again: the application is back, so the
  // others retry now rather than at the next round.
  std::vector<Waiter*> reached(Waiter* waiter) {
    left(waiter);
    return retryAll();
  }
  // `waiter` stopped waiting for another reason (another kind of failure,
  // its window closed). Once nobody waits the schedule ends: the shell stops
  // its timer, and the next schedule starts again from kFirstRetryDelay.
  void left(Waiter* waiter) {
    members_.erase(std::remove_if(members_.begin(), members_.end(),
                                  [waiter](const Member& member) { return member.waiter == waiter; }),
                   members_.end());
    if (members_.empty()) delay_ = kFirstRetryDelay;
  }

  bool running() const { return !members_.empty(); }
  std::chrono::milliseconds delay() const { return delay_; }

 private:
  struct Member {
    Waiter* waiter;
    bool underWay;  // its retry has neither failed nor loaded yet
  };

  Member* find(Waiter* waiter) {
    auto member = std::find_if(members_.begin(), members_.end(),
                               [waiter](const Member& candidate) { return candidate.waiter == waiter; });
    return member == members_.end() ? nullptr : &*member;
  }

  std::vector<Waiter*> retryAll() {
    std::vector<Waiter*> due;
    for (Member& member : members_) {
      if (member.underWay) continue;
      member.underWay = true;
      due.push_back(member.waiter);
    }
    return due;
  }

  std::vector<Member> members_;  // in the order they began waiting
  std::chrono::milliseconds delay_ = kFirstRetryDelay;
};

}  // namespace korvalinde
