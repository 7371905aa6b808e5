// How often the program brings a crashed browser back: a few times in a short
// while, then it gives up rather than crash and restart for ever.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>

#include "constants.hpp"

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

 private:
  Now now_;
  std::array<Clock::time_point, kMaxRecoveries> recoveries_{};  // oldest first
  std::size_t count_ = 0;
};

}  // namespace korvalinde
