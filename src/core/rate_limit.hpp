// "At most so many within a period": how often pages may have the desktop
// open something, and how often a crashed browser is brought back.
#pragma once
#include <chrono>
#include <cstddef>
#include <vector>

#include "core/clock.hpp"

namespace korvalinde {

class RateLimit {
 public:
  RateLimit(std::size_t most, SteadyDuration period, Clock clock = std::chrono::steady_clock::now);

  // True, and counted, when one more fits at `at`: fewer than `most` were
  // counted within the period before it. What is refused is not counted.
  bool take(SteadyTime at);
  bool take() { return take(now()); }
  SteadyTime now() const { return clock_(); }

 private:
  Clock clock_;
  SteadyDuration period_;
  std::size_t most_;
  std::vector<SteadyTime> recent_;  // a ring, oldest at next_ once full
  std::size_t next_ = 0;
};

}  // namespace korvalinde
