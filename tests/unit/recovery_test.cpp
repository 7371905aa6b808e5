#include "recovery.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace korvalinde {
namespace {

RecoveryLimit::Clock::time_point fakeNow;
RecoveryLimit::Clock::time_point readFakeNow() { return fakeNow; }

struct Failure {
  int at;  // seconds after the first
  bool allowed;
};

// One limit, the failures in order.
void expectRecoveries(std::initializer_list<Failure> failures) {
  RecoveryLimit limit{&readFakeNow};
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.at);
    fakeNow = RecoveryLimit::Clock::time_point{} + std::chrono::seconds(failure.at);
    EXPECT_EQ(limit.allow(), failure.allowed);
  }
}

TEST(RecoveryLimit, ThreeRecoveriesWithinAMinuteThenNoMore) {
  expectRecoveries({{0, true}, {1, true}, {59, true}, {59, false}});
}

TEST(RecoveryLimit, OldRecoveriesStopCounting) {
  expectRecoveries({
      {0, true},
      {30, true},
      {50, true},
      {60, true},   // the first is a minute old: two in the last minute
      {70, false},  // 30, 50 and 60 are within the minute
      {90, true},   // 30 has gone
      {200, true},
      {201, true},
      {202, true},
      {203, false},
  });
}

TEST(RecoveryLimit, RunsOnTheSteadyClockByDefault) {
  RecoveryLimit limit;
  for (std::size_t i = 0; i < kMaxRecoveries; ++i) EXPECT_TRUE(limit.allow());
  EXPECT_FALSE(limit.allow());
}

}  // namespace
}  // namespace korvalinde
