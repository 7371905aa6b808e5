// When the application cannot be reached: which failures are the program's to
// mend, the back-off between retries, and the page shown meanwhile.
#include "core/reconnection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/config.hpp"
#include "core/constants.hpp"
#include "core/scripts.hpp"

namespace korvalinde {
namespace {

using std::chrono::milliseconds;
using Trigger = Reconnection::Trigger;

const std::string kInbox = std::string{kApplicationAddress} + "/inbox?folder=1#top";

TEST(Reconnection, RetriesOnlyNetworkFailuresOfTheApplication) {
  const struct {
    const char* name;
    std::string address;
    NavigationError error;
    bool retried;
  } cases[] = {
      {"disconnected", kInbox, NavigationError::disconnected, true},
      {"cannot connect", kInbox, NavigationError::cannotConnect, true},
      {"host name not resolved", kInbox, NavigationError::hostNameNotResolved, true},
      {"server unreachable", kInbox, NavigationError::serverUnreachable, true},
      {"timed out", kInbox, NavigationError::timedOut, true},
      {"connection aborted", kInbox, NavigationError::connectionAborted, true},
      {"connection reset", kInbox, NavigationError::connectionReset, true},
      {"certificate", kInbox, NavigationError::certificate, false},
      {"cancelled", kInbox, NavigationError::cancelled, false},
      {"other (an HTTP error page)", kInbox, NavigationError::other, false},
      {"another origin", "https://sign-in.example.net/login", NavigationError::cannotConnect, false},
      {"no origin", "about:blank", NavigationError::cannotConnect, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reconnection reconnection;
    EXPECT_EQ(reconnection.failed(c.address, c.error), c.retried);
    EXPECT_EQ(reconnection.retry(Trigger::now), c.retried ? std::optional{c.address} : std::nullopt);
  }
}

// Each scheduled retry that fails again waits twice as long, up to the longest
// delay; a retry at once leaves the schedule where it was.
TEST(Reconnection, BacksOffFromOneSecondToThirty) {
  Reconnection reconnection;
  std::vector<long long> delays;
  for (int attempt = 0; attempt < 8; ++attempt) {
    ASSERT_TRUE(reconnection.failed(kInbox, NavigationError::cannotConnect));
    reconnection.completed();  // the offline page
    delays.push_back(reconnection.delay().count());
    if (attempt == 3) {
      ASSERT_EQ(reconnection.retry(Trigger::now), kInbox);
    }
    ASSERT_EQ(reconnection.retry(Trigger::scheduled), kInbox);
  }
  EXPECT_EQ(delays, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
}

TEST(Reconnection, ALoadedPageEndsTheWaitingAndResetsTheSchedule) {
  Reconnection reconnection;
  ASSERT_TRUE(reconnection.failed(kInbox, NavigationError::timedOut));
  reconnection.completed();  // the offline page: still waiting
  ASSERT_TRUE(reconnection.retry(Trigger::scheduled));
  ASSERT_TRUE(reconnection.retry(Trigger::scheduled));
  EXPECT_EQ(reconnection.delay(), milliseconds{4000});
  reconnection.completed();  // the application came back
  EXPECT_EQ(reconnection.retry(Trigger::now), std::nullopt);
  EXPECT_EQ(reconnection.retry(Trigger::scheduled), std::nullopt);
  EXPECT_EQ(reconnection.delay(), milliseconds{1000});
}

TEST(Reconnection, AnotherKindOfFailureEndsTheWaitingButACancelDoesNot) {
  Reconnection reconnection;
  ASSERT_TRUE(reconnection.failed(kInbox, NavigationError::connectionReset));
  ASSERT_TRUE(reconnection.retry(Trigger::scheduled));
  EXPECT_FALSE(reconnection.failed(kInbox, NavigationError::cancelled));
  EXPECT_EQ(reconnection.retry(Trigger::now), kInbox);
  EXPECT_EQ(reconnection.delay(), milliseconds{2000});
  EXPECT_FALSE(reconnection.failed(kInbox, NavigationError::certificate));
  EXPECT_EQ(reconnection.retry(Trigger::scheduled), std::nullopt);
  EXPECT_EQ(reconnection.delay(), milliseconds{1000});
}

// Windows failing at different times follow one schedule: each retries at
// the schedule's next round, the delay grows once a round whatever the
// number of windows, a retry still under way at the next round is left to
// it, the first window back brings the others along, and once nobody waits
// the next schedule starts from the first delay.
TEST(RetrySchedule, EveryWaitingWindowFollowsOneBackOff) {
  int main = 0, document = 0, other = 0;
  using Due = std::vector<int*>;
  struct Round {
    Due joining;  // windows whose page failed since the last round
    Due slow;     // retries of this round that fail only after the next one
    Due due;
    long long next;  // the delay to the next round, in ms
  };
  const Round rounds[] = {
      {{&document}, {}, {&main, &document}, 2000},
      {{}, {}, {&main, &document}, 4000},
      {{&other}, {&document}, {&main, &document, &other}, 8000},
      {{}, {}, {&main, &other}, 16000},  // the document's retry is still under way
      {{}, {}, {&main, &document, &other}, 30000},
      {{}, {}, {&main, &document, &other}, 30000},
  };
  RetrySchedule<int> schedule;
  EXPECT_FALSE(schedule.running());
  EXPECT_TRUE(schedule.waiting(&main)) << "the first to wait starts the timer";
  EXPECT_EQ(schedule.delay(), milliseconds{1000});
  Due late;
  for (const Round& round : rounds) {
    for (int* window : round.joining) EXPECT_FALSE(schedule.waiting(window)) << "it joins the running schedule";
    EXPECT_EQ(schedule.due(), round.due) << round.next;
    EXPECT_EQ(schedule.delay().count(), round.next);
    for (int* window : late) schedule.waiting(window);
    late = round.slow;
    for (int* window : round.due) {
      if (std::find(late.begin(), late.end(), window) == late.end()) schedule.waiting(window);  // failed again
    }
  }
  schedule.due();
  EXPECT_EQ(schedule.reached(&document), (Due{})) << "the others' retries are under way";
  schedule.waiting(&main);
  schedule.waiting(&other);
  schedule.waiting(&document);
  EXPECT_EQ(schedule.reached(&document), (Due{&main, &other})) << "the application is back: the rest retry now";
  schedule.left(&other);  // its window closed
  EXPECT_EQ(schedule.delay(), milliseconds{30000}) << "main still waits";
  EXPECT_EQ(schedule.reached(&main), Due{});
  EXPECT_FALSE(schedule.running());
  EXPECT_EQ(schedule.delay(), milliseconds{1000});
  EXPECT_TRUE(schedule.waiting(&other)) << "a new schedule";
}

TEST(OfflinePage, NamesTheProgramAndRetriesWithoutScripts) {
  const std::string page{kOfflinePage};
  const std::string product{kProductName};
  EXPECT_NE(page.find("<title>" + product + "</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>" + product + "</h1>"), std::string::npos);
  EXPECT_NE(page.find(product + " kan de toepassing nu niet bereiken en blijft het proberen."), std::string::npos);
  EXPECT_NE(page.find("href=\"" + std::string{kRetryAddress} + "\">Opnieuw proberen</a>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

}  // namespace
}  // namespace korvalinde
