// How often the program brings a crashed browser back: a few times in a short
// while, then it gives up rather than crash and restart for ever. One crash
// may be reported by several browsers; it counts once.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "core/constants.hpp"
#include "core/rate_limit.hpp"

namespace korvalinde {

class RecoveryLimit {
 public:
  explicit RecoveryLimit(Clock clock = std::chrono::steady_clock::now)
      : recoveries_(kMaxRecoveries, kRecoveryPeriod, std::move(clock)) {}

  // `browser` (any identity of the caller's) reported a failure: true when
  // it may be brought back, false when this is one failure more than
  // kMaxRecoveries within kRecoveryPeriod. Reports from other browsers
  // within kFailureReportSpread of the first are that same failure and get
  // its answer; a second report from one browser is a new one.
  bool allowReport(const void* browser) {
    const SteadyTime at = recoveries_.now();
    const bool sameFailure = !reported_.empty() && at - firstReport_ < kFailureReportSpread &&
                             std::find(reported_.begin(), reported_.end(), browser) == reported_.end();
    if (!sameFailure) {
      reported_.clear();
      firstReport_ = at;
      allowed_ = recoveries_.take(at);
    }
    reported_.push_back(browser);
    return allowed_;
  }

 private:
  RateLimit recoveries_;
  std::vector<const void*> reported_;  // the browsers that reported the latest failure
  SteadyTime firstReport_{};
  bool allowed_ = false;
};

}  // namespace korvalinde
