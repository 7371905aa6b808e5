/*
 * Drives a rate limit with a hand-set clock through a full burst, the refusals after it and the
 * return of each place once the take that used it is a period old.
 */
#include "core/rate_limit.hpp"

#include <gtest/gtest.h>

#include "core/constants.hpp"
#include "manual_clock.hpp"

namespace korvalinde {
namespace {

TEST(RateLimit, TakesABurstThenOneMoreEachTimeTheOldestIsAPeriodOld) {
  using std::chrono::milliseconds;
  ManualClock clock;
  RateLimit limit{kExternalOpenBurst, kExternalOpenPeriod, clock.function()};
  for (std::size_t i = 0; i < kExternalOpenBurst; ++i) {
    EXPECT_TRUE(limit.take()) << i;
    clock.now += milliseconds{100};  // the burst ends at 500 ms
  }
  EXPECT_FALSE(limit.take());
  clock.now = SteadyTime{} + kExternalOpenPeriod - milliseconds{1};
  // Refused takes use up nothing, or the next one would fail too.
  EXPECT_FALSE(limit.take());
  clock.now += milliseconds{1};  // the first is a period old
  EXPECT_TRUE(limit.take());
  EXPECT_FALSE(limit.take());
  clock.now += milliseconds{100};  // and now the second
  EXPECT_TRUE(limit.take());
  // A long rest restores one burst, not more.
  clock.now += std::chrono::hours{1};
  for (std::size_t i = 0; i < kExternalOpenBurst; ++i) EXPECT_TRUE(limit.take()) << i;
  EXPECT_FALSE(limit.take());
}

}  // namespace
}  // namespace korvalinde
