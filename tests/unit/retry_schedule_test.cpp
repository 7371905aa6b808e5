#include "core/retry_schedule.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvalinde {
namespace {

using std::chrono::milliseconds;

// Windows that fail at different times follow one schedule: the delay grows
// once a round however many wait, the first window back brings the others
// along, and once nobody waits the next schedule starts from the first delay.
TEST(RetrySchedule, EveryWaitingWindowFollowsOneBackOff) {
  int main = 0, document = 0, other = 0;
  RetrySchedule<int> schedule;
  using Due = std::vector<int*>;
  EXPECT_TRUE(schedule.waiting(&main)) << "the first to wait starts the timer";
  EXPECT_FALSE(schedule.waiting(&document)) << "a second joins the running schedule";
  EXPECT_FALSE(schedule.waiting(&main)) << "failing again keeps its place";
  std::vector<long long> delays;
  for (int round = 0; round < 6; ++round) {
    if (round == 2) {
      EXPECT_FALSE(schedule.waiting(&other)) << "a window opened meanwhile";
    }
    EXPECT_EQ(schedule.due(), round < 2 ? (Due{&main, &document}) : (Due{&main, &document, &other})) << round;
    delays.push_back(schedule.delay().count());
  }
  EXPECT_EQ(delays, (std::vector<long long>{2000, 4000, 8000, 16000, 30000, 30000}));
  EXPECT_EQ(schedule.reached(&document), (Due{&main, &other})) << "back: the rest try again now";
  schedule.left(&other);
  EXPECT_EQ(schedule.delay(), milliseconds{30000}) << "the main window still waits";
  EXPECT_EQ(schedule.reached(&main), Due{});
  EXPECT_FALSE(schedule.running());
  EXPECT_EQ(schedule.delay(), milliseconds{1000});
  EXPECT_TRUE(schedule.waiting(&other)) << "a schedule of its own";
}

}  // namespace
}  // namespace korvalinde
