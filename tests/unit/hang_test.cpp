#include "core/hang.hpp"

#include <gtest/gtest.h>

namespace korvalinde {
namespace {

using std::chrono::seconds;
SteadyTime at(double s) {
  return SteadyTime{} + std::chrono::duration_cast<SteadyDuration>(std::chrono::duration<double>(s));
}

TEST(HangWatch, RepeatedReportsAskOnceAndTheAnswerComesBackWhenTheyStop) {
  HangWatch watch;
  EXPECT_FALSE(watch.reportsStopped(at(0)));
  EXPECT_TRUE(watch.unresponsive(at(0)));
  for (int s : {15, 30, 45, 60}) EXPECT_FALSE(watch.unresponsive(at(s))) << s;
  EXPECT_TRUE(watch.asking());
  // Every 15 s while hung: still hung 30 s after the last report, no more at 31.
  EXPECT_FALSE(watch.reportsStopped(at(90)));
  EXPECT_TRUE(watch.reportsStopped(at(91)));
  watch.responsive();
  EXPECT_FALSE(watch.hung());
  EXPECT_FALSE(watch.asking());
  EXPECT_TRUE(watch.unresponsive(at(200))) << "a new hang asks again";
}

TEST(HangWatch, TheRepeatIntervalIsLearnedFromTheReports) {
  HangWatch watch;
  watch.unresponsive(at(0));
  EXPECT_EQ(watch.repeatsWithin(), seconds(30)) << "twice the documented 15 s";
  watch.unresponsive(at(2));
  EXPECT_EQ(watch.repeatsWithin(), seconds(4));
  // A late report followed at once by the next: the engine's pace is still 2 s.
  watch.unresponsive(at(5));
  watch.unresponsive(at(5.1));
  EXPECT_EQ(watch.repeatsWithin(), seconds(6));
  EXPECT_FALSE(watch.reportsStopped(at(11))) << "taken for answering while still hung";
}

TEST(HangWatch, WaitingAsksAgainOnlyIfStillHungAWhileLater) {
  const int wait = static_cast<int>(kHangWaitPeriod.count());
  HangWatch watch;
  watch.unresponsive(at(0));
  watch.wait(at(5));
  EXPECT_FALSE(watch.asking());
  EXPECT_FALSE(watch.unresponsive(at(5 + wait - 1)));
  EXPECT_TRUE(watch.unresponsive(at(5 + wait)));
  // Waiting, then the page answers: the wait is forgotten with the hang.
  watch.wait(at(100));
  watch.responsive();
  EXPECT_TRUE(watch.unresponsive(at(101)));
}

}  // namespace
}  // namespace korvalinde
