#include "core/recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "manual_clock.hpp"

namespace korvalinde {
namespace {

using namespace std::chrono_literals;

struct Report {
  SteadyDuration at;  // after the first
  int browser;
  bool allowed;
};

// Each scenario is one limit and the failures reported to it, in order:
// when, by which browser, and whether it may be brought back.
TEST(RecoveryLimit, AFewRecoveriesWithinTheirPeriodAndOneCrashCountedOnce) {
  const struct {
    const char* label;
    std::vector<Report> reports;
  } scenarios[] = {
      {"three recoveries within a minute, then no more",
       {{0s, 0, true}, {1s, 0, true}, {59s, 0, true}, {59s, 0, false}}},
      {"old recoveries stop counting",
       {
           {0s, 0, true},
           {30s, 0, true},
           {50s, 0, true},
           {60s, 0, true},   // the first is a minute old: two in the last minute
           {70s, 0, false},  // 30, 50 and 60 are within the minute
           {90s, 0, true},   // 30 has gone
           {200s, 0, true},
           {201s, 0, true},
           {202s, 0, true},
           {203s, 0, false},
       }},
      {"the reports of one crash from several browsers count once",
       {
           // One crash, three reports.
           {0ms, 1, true},
           {5ms, 2, true},
           {10ms, 3, true},
           // Browser 1 again: a second crash.
           {1000ms, 1, true},
           {1001ms, 2, true},
           {1002ms, 3, true},
           // The third.
           {2000ms, 2, true},
           {2003ms, 1, true},
           {2003ms, 3, true},
           // The fourth within the minute, refused for all of them.
           {3000ms, 3, false},
           {3001ms, 1, false},
           {3002ms, 2, false},
       }},
      {"reports too late for the first are another failure",
       {
           {0ms, 1, true},
           {1999ms, 2, true},   // still the first
           {2000ms, 3, true},   // too late for it: the second
           {2500ms, 0, true},   // with the second
           {3000ms, 1, true},   // with the second too
           {3001ms, 1, true},   // browser 1 again: the third
           {3002ms, 1, false},  // and again: the fourth
       }},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.label);
    ManualClock clock;
    RecoveryLimit limit{clock.function()};
    int browsers[4] = {};
    for (const Report& report : scenario.reports) {
      SCOPED_TRACE(testing::Message() << std::chrono::duration_cast<std::chrono::milliseconds>(report.at).count()
                                      << " ms, browser " << report.browser);
      clock.now = SteadyTime{} + report.at;
      EXPECT_EQ(limit.allowReport(&browsers[report.browser]), report.allowed);
    }
  }
}

TEST(RecoveryLimit, RunsOnTheSteadyClockByDefault) {
  RecoveryLimit limit;
  const int browser = 0;
  for (std::size_t i = 0; i < kMaxRecoveries; ++i) EXPECT_TRUE(limit.allowReport(&browser));
  EXPECT_FALSE(limit.allowReport(&browser));
}

}  // namespace
}  // namespace korvalinde
