/*
 * Keeps the counted times in a ring, so one comparison with the oldest decides whether another
 * fits.
 */
#include "core/rate_limit.hpp"

#include <utility>

namespace korvalinde {

RateLimit::RateLimit(std::size_t most, SteadyDuration period, Clock clock)
    : clock_(std::move(clock)), period_(period), most_(most) {
  recent_.reserve(most);
}

bool RateLimit::take(SteadyTime at) {
  // Zero would otherwise index an empty ring.
  if (most_ == 0) return false;
  if (recent_.size() < most_) {
    recent_.push_back(at);
    return true;
  }
  if (at - recent_[next_] < period_) return false;
  recent_[next_] = at;
  next_ = (next_ + 1) % most_;
  return true;
}

}  // namespace korvalinde
