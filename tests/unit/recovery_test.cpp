#include "core/recovery.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include "manual_clock.hpp"

namespace korvalinde {
namespace {

struct Failure {
  int at;  // seconds after the first
  bool allowed;
};

// One limit, the failures in order, each reported by the same browser.
void expectRecoveries(std::initializer_list<Failure> failures) {
  ManualClock clock;
  RecoveryLimit limit{clock.function()};
  const int browser = 0;
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.at);
    clock.now = SteadyTime{} + std::chrono::seconds(failure.at);
    EXPECT_EQ(limit.allowReport(&browser), failure.allowed);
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

struct Report {
  int atMilliseconds;
  int browser;
  bool allowed;
};

// One limit, the reports in order; browsers by number.
void expectReports(std::initializer_list<Report> reports) {
  ManualClock clock;
  RecoveryLimit limit{clock.function()};
  int browsers[4] = {};
  for (const Report& report : reports) {
    SCOPED_TRACE(testing::Message() << report.atMilliseconds << " ms, browser " << report.browser);
    clock.now = SteadyTime{} + std::chrono::milliseconds(report.atMilliseconds);
    EXPECT_EQ(limit.allowReport(&browsers[report.browser]), report.allowed);
  }
}

TEST(RecoveryLimit, ReportsOfOneCrashFromSeveralBrowsersCountOnce) {
  expectReports({
      // One crash, three reports.
      {0, 1, true},
      {5, 2, true},
      {10, 3, true},
      // Browser 1 again: a second crash.
      {1000, 1, true},
      {1001, 2, true},
      {1002, 3, true},
      // The third.
      {2000, 2, true},
      {2003, 1, true},
      {2003, 3, true},
      // The fourth within the minute, refused for all of them.
      {3000, 3, false},
      {3001, 1, false},
      {3002, 2, false},
  });
}

TEST(RecoveryLimit, ReportsTooLateForTheFirstAreAnotherFailure) {
  expectReports({
      {0, 1, true},
      {1999, 2, true},   // still the first
      {2000, 3, true},   // too late for it: the second
      {2500, 0, true},   // with the second
      {3000, 1, true},   // with the second too
      {3001, 1, true},   // browser 1 again: the third
      {3002, 1, false},  // and again: the fourth
  });
}

TEST(RecoveryLimit, RunsOnTheSteadyClockByDefault) {
  RecoveryLimit limit;
  const int browser = 0;
  for (std::size_t i = 0; i < kMaxRecoveries; ++i) EXPECT_TRUE(limit.allowReport(&browser));
  EXPECT_FALSE(limit.allowReport(&browser));
}

}  // namespace
}  // namespace korvalinde
