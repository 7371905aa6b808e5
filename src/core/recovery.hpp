// How often the program brings a crashed browser back: a few times in a short
// while, then it gives up rather than crash and restart for ever. One crash
// may be reported by several browsers; it counts once.
#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <vector>

#include "core/constants.hpp"

namespace korvalinde {

class RecoveryLimit {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  // `now` is injected by the tests.
  explicit RecoveryLimit(Now now = &Clock::now) : now_(now) {}

  // The browser failed: true when it may be brought back, false when this is
  // one failure more than kMaxRecoveries within kRecoveryPeriod.
  bool allow() {
    const Clock::time_point at = now_();
    std::size_t recent = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      if (at - recoveries_[i] < kRecoveryPeriod) recoveries_[recent++] = recoveries_[i];
    }
    count_ = recent;
    if (count_ == recoveries_.size()) return false;
    recoveries_[count_++] = at;
    return true;
  }

  // `browser` (any identity of the caller's) reported a failure. Reports from
  // other browsers within kFailureReportSpread of the first are that same
  // failure and get its answer; a second report from one browser is a new one.
  bool allowReport(const void* browser) {
    const Clock::time_point at = now_();
    const bool sameFailure = !reported_.empty() && at - firstReport_ < kFailureReportSpread &&
                             std::find(reported_.begin(), reported_.end(), browser) == reported_.end();
    if (!sameFailure) {
      reported_.clear();
      firstReport_ = at;
      allowed_ = allow();
    }
    reported_.push_back(browser);
    return allowed_;
  }

 private:
  Now now_;
  std::vector<const void*> reported_;  // the browsers that reported the latest failure
  Clock::time_point firstReport_{};
  bool allowed_ = false;
  std::array<Clock::time_point, kMaxRecoveries> recoveries_{};  // oldest first
  std::size_t count_ = 0;
};

}  // namespace korvalinde
