// One back-off for every window waiting on the application (reconnect.hpp
// says when one waits): the windows that cannot reach it try again
// together, first after kFirstRetryDelay, then each time after twice the
// last delay up to the longest, however many windows wait and whenever each
// began to. A server that went down for all of them is asked once a round,
// not on one schedule per window. `Waiter` is the shell's watch of one
// window; the shell keeps one timer for the schedule.
#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

#include "core/constants.hpp"

namespace korvalinde {

template <typename Waiter>
class RetrySchedule {
 public:
  // `waiter` waits now (its Reconnection's failed() was true). True when the
  // shell is to start its timer for delay(): nobody waited before. One that
  // joins a running schedule tries again with the others.
  bool waiting(Waiter* waiter) {
    for (const Waiter* each : waiters_) {
      if (each == waiter) return false;
    }
    waiters_.push_back(waiter);
    return waiters_.size() == 1;
  }
  // The timer ran out: the waiters to try again now (each stays in the
  // schedule until it loads or stops waiting); the next delay is twice this
  // one. The shell starts its timer again while running().
  std::vector<Waiter*> due() {
    delay_ = std::min(delay_ * 2, kLongestRetryDelay);
    return waiters_;
  }
  // `waiter` loaded the application: it is back, so the others try again
  // now rather than at the next round.
  std::vector<Waiter*> reached(Waiter* waiter) {
    left(waiter);
    return waiters_;
  }
  // `waiter` stopped waiting another way (another kind of failure, its
  // window closed). Once nobody waits the schedule ends: the shell stops its
  // timer, and the next one starts again from kFirstRetryDelay.
  void left(Waiter* waiter) {
    for (auto each = waiters_.begin(); each != waiters_.end(); ++each) {
      if (*each != waiter) continue;
      waiters_.erase(each);  // each one waits once
      break;
    }
    if (waiters_.empty()) delay_ = kFirstRetryDelay;
  }

  bool running() const { return !waiters_.empty(); }
  std::chrono::milliseconds delay() const { return delay_; }

 private:
  std::vector<Waiter*> waiters_;  // in the order they began to wait
  std::chrono::milliseconds delay_ = kFirstRetryDelay;
};

}  // namespace korvalinde
