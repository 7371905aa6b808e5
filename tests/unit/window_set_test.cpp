// The set of windows driven as the shells drive it, with plain windows that
// record what the set asks of them: no display, no engine.
#include "core/window_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "manual_clock.hpp"

namespace korvalinde {
namespace {

class PlainWindow;
using Set = WindowSet<PlainWindow>;

// What happened, in order: "ask popup", "destroy main", "recover second 3"...
using Log = std::vector<std::string>;

class PlainWindow {
 public:
  PlainWindow(std::string name, Set& set, Log& log) : name_(std::move(name)), set_(set), log_(log) {}
  bool isOpen() const { return open_; }
  // A page asked from under another window is a fault the log shows.
  bool askToClose() {
    log_.push_back("ask " + name_ + (forward_ ? "" : " behind"));
    forward_ = false;
    asked_ = guarded_;
    return guarded_;
  }
  void bringForward() {
    forward_ = true;
    ++broughtForward_;
  }
  bool isActive() const { return active_; }
  void destroy() {
    if (!open_) return;
    open_ = false;
    log_.push_back("destroy " + name_);
    set_.gone(*this);  // as the shells report their windows' destruction
  }
  void recover(long code) { log_.push_back("recover " + name_ + " " + std::to_string(code)); }

  // The page guards its work: the engine asks the user, who answers later.
  bool guarded_ = false;
  // The engine shows the page's question, until the user leaves the page.
  bool asked_ = false;
  void leave() { destroy(); }
  // The user is in this window.
  bool active_ = false;
  int broughtForward_ = 0;

 private:
  std::string name_;
  Set& set_;
  Log& log_;
  bool open_ = true;
  bool forward_ = false;  // brought forward since last asked
};

class RecordingShell final : public WindowSetShell {
 public:
  explicit RecordingShell(Log& log) : log_(log) {}
  void goOnLater() override { ++posted; }
  void quit() override { log_.push_back("quit"); }
  void recoveriesRanOut(long code) override { log_.push_back("give up " + std::to_string(code)); }
  bool downloadsRunning() const override { return downloads; }
  void askAboutDownloads() override { log_.push_back("ask about downloads"); }
  void unresponsivenessCountsAgain(std::chrono::milliseconds after) override {
    log_.push_back("count hangs after " + std::to_string(after.count()) + " ms");
  }
  int posted = 0;
  bool downloads = false;

 private:
  Log& log_;
};

// The main window and two windows its page opened, `first` before `second`.
struct ProgramWindows : ::testing::Test {
  Log log;
  RecordingShell shell{log};
  ManualClock clock;
  Set set{shell, clock.function()};
  PlainWindow& main = set.addMain(std::make_unique<PlainWindow>("main", set, log));
  PlainWindow& first = set.addOpened(std::make_unique<PlainWindow>("first", set, log), &main);
  PlainWindow& second = set.addOpened(std::make_unique<PlainWindow>("second", set, log), &first);

  // The main loop turns once, as the shells' loops do after goOnLater().
  void loop() {
    if (shell.posted == 0) return;
    shell.posted = 0;
    set.goOn();
  }
  Log take() {
    Log taken;
    taken.swap(log);
    return taken;
  }
};

TEST_F(ProgramWindows, RolesAndOpeners) {
  EXPECT_EQ(set.roleOf(main), WindowRole::main);
  EXPECT_EQ(set.roleOf(second), WindowRole::openedByPage);
  EXPECT_EQ(set.openerOf(second), &first);
  EXPECT_EQ(set.openerOf(main), nullptr);
  first.destroy();
  loop();
  EXPECT_EQ(set.openerOf(second), nullptr);  // the opener is forgotten, not left dangling
  EXPECT_FALSE(set.holds(&first));
}

// {user closes, page closes} × {a round waiting on another window, none} ×
// {the main window, a popup}: what is asked and what closes.
struct CloseCase {
  const char* name;
  bool roundWaiting;  // the user closed the main window and `first`'s page is asking
  bool byUser;        // else the page called window.close()
  bool mainWindow;    // else `second`
  Log expected;       // after the close, the user leaving every page asked, and the loop
};

// A case's name as GoogleTest takes it.
template <typename Case>
std::string nameOf(const ::testing::TestParamInfo<Case>& param) {
  std::string name = param.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

class Closing : public ProgramWindows, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, AsksAndClosesAsABrowserDoes) {
  const CloseCase& c = GetParam();
  main.guarded_ = first.guarded_ = second.guarded_ = true;
  if (c.roundWaiting) {
    set.userClosed(main);
    ASSERT_EQ(take(), Log{"ask second"});
    second.leave();
    loop();
    ASSERT_EQ(take(), (Log{"destroy second", "ask first"}));
  }
  PlainWindow& window = c.mainWindow ? main : (c.roundWaiting ? first : second);
  if (c.byUser) {
    set.userClosed(window);
  } else {
    set.pageClosed(window);
  }
  // The user leaves each page the engine asks about, as it is asked.
  // (Windows gone are deleted by the loop: they are reached through the set.)
  for (int turn = 0; turn < 4; ++turn) {
    while (PlainWindow* asked = set.find([](const PlainWindow& open) { return open.asked_; })) asked->leave();
    loop();
  }
  EXPECT_EQ(log, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Closing,
    ::testing::Values(
        CloseCase{"user closes the main window",
                  false,
                  true,
                  true,
                  {"ask second", "destroy second", "ask first", "destroy first", "ask main", "destroy main", "quit"}},
        CloseCase{"user closes a popup", false, true, false, {"ask second", "destroy second"}},
        CloseCase{"page closes the main window", false, false, true, {}},
        CloseCase{"page closes a popup", false, false, false, {"destroy second"}},
        // A new round from the start: the windows still open.
        CloseCase{"user closes the main window again during a round",
                  true,
                  true,
                  true,
                  {"ask first", "destroy first", "ask main", "destroy main", "quit"}},
        // The popup asks only itself and ends the round: the main window stays.
        CloseCase{
            "user closes the popup being asked during a round", true, true, false, {"ask first", "destroy first"}},
        CloseCase{"page tries to close the main window during a round",
                  true,
                  false,
                  true,
                  {"destroy first", "ask main", "destroy main", "quit"}},
        // Another window's page closing it does not end the round: the main
        // window is still asked once the user left `first`.
        CloseCase{"page closes a popup during a round",
                  true,
                  false,
                  false,
                  {"destroy first", "ask main", "destroy main", "quit"}}),
    nameOf<CloseCase>);

TEST_F(ProgramWindows, AnotherPageClosingItsWindowDuringARoundDoesNotEndIt) {
  main.guarded_ = first.guarded_ = second.guarded_ = true;
  set.userClosed(main);
  EXPECT_EQ(take(), Log{"ask second"});
  set.pageClosed(first);  // meanwhile, while the user reads `second`'s question
  second.leave();
  loop();
  EXPECT_EQ(take(), (Log{"destroy first", "destroy second", "ask main"}));
  main.leave();
  EXPECT_EQ(take(), (Log{"destroy main", "quit"}));
}

TEST_F(ProgramWindows, APageThatCannotAnswerClosesAtOnceAndTheRoundGoesOn) {
  main.guarded_ = true;  // the popups' pages cannot answer (none yet, or hung)
  set.userClosed(main);
  EXPECT_EQ(take(), (Log{"ask second", "destroy second"}));
  loop();  // the next window is asked from the main loop, not inside the destruction
  EXPECT_EQ(take(), (Log{"ask first", "destroy first"}));
  loop();
  EXPECT_EQ(take(), Log{"ask main"});
}

TEST_F(ProgramWindows, APopupDestroyedWhileAskedHandsTheRoundOn) {
  main.guarded_ = first.guarded_ = second.guarded_ = true;
  set.userClosed(main);
  take();
  second.destroy();  // by another client, say, while its page asks
  EXPECT_EQ(take(), Log{"destroy second"});
  loop();
  EXPECT_EQ(take(), Log{"ask first"});
}

TEST_F(ProgramWindows, TheMainWindowGoneTakesThePopupsAndEndsTheProgram) {
  main.destroy();
  EXPECT_EQ(take(), (Log{"destroy main", "destroy second", "destroy first", "quit"}));
  loop();
  EXPECT_EQ(set.find([](PlainWindow&) { return true; }), nullptr);
}

TEST_F(ProgramWindows, ClosingAllClosesThePopupsFirstAndAsksNobody) {
  main.guarded_ = true;
  set.closeAll();
  EXPECT_EQ(take(), (Log{"destroy second", "destroy first", "destroy main", "quit"}));
}

// Crash reports from one, two and three windows, within the spread of one
// crash and beyond it, against the limit of kMaxRecoveries a period.
struct CrashCase {
  const char* name;
  std::vector<std::vector<int>> bursts;  // each burst: the windows reporting (0 main, 1 first, 2 second)
  std::chrono::milliseconds between;     // from one report to the next within a burst
  bool givesUp;                          // the last burst is one crash too many
};

class Crashes : public ProgramWindows, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(Crashes, OneCrashCountsOnceAndEveryWindowItTookComesBack) {
  const CrashCase& c = GetParam();
  PlainWindow* windows[] = {&main, &first, &second};
  const char* names[] = {"main", "first", "second"};
  for (std::size_t burst = 0; burst < c.bursts.size(); ++burst) {
    take();
    for (const int reporter : c.bursts[burst]) {
      set.crashed(*windows[reporter], 7);
      clock.now += c.between;
    }
    loop();
    const bool last = burst + 1 == c.bursts.size();
    Log expected;
    if (last && c.givesUp) {
      expected.push_back("give up 7");
    } else {
      for (const int reporter : c.bursts[burst]) expected.push_back(std::string{"recover "} + names[reporter] + " 7");
    }
    EXPECT_EQ(take(), expected) << c.name << ", burst " << burst;
    clock.now += std::chrono::seconds{5};
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Crashes,
    ::testing::Values(
        CrashCase{"one window three times", {{0}, {0}, {0}}, std::chrono::milliseconds{0}, false},
        CrashCase{"one window four times", {{0}, {0}, {0}, {0}}, std::chrono::milliseconds{0}, true},
        // Three windows of one process report one crash: four such crashes
        // are one too many, three are not.
        CrashCase{
            "three windows three times", {{0, 1, 2}, {0, 1, 2}, {2, 0, 1}}, std::chrono::milliseconds{500}, false},
        CrashCase{"three windows four times",
                  {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 2, 0}},
                  std::chrono::milliseconds{500},
                  true},
        CrashCase{"two windows within the spread", {{0, 1}, {1, 0}, {0, 1}}, std::chrono::milliseconds{1999}, false},
        // Beyond the spread the second report is a crash of its own.
        CrashCase{"two windows beyond the spread", {{0, 1}, {0, 1}}, std::chrono::milliseconds{2000}, true}),
    nameOf<CrashCase>);

TEST_F(ProgramWindows, AWindowGoneBeforeTheLoopIsNotRecovered) {
  set.crashed(first, 1);
  set.crashed(second, 1);
  first.destroy();
  loop();
  EXPECT_EQ(take(), (Log{"destroy first", "recover second 1"}));
}

TEST_F(ProgramWindows, EverythingThatWaitsGoesOnFromOneTurnOfTheLoop) {
  first.guarded_ = true;
  set.crashed(main, 2);
  set.crashed(second, 2);
  set.userClosed(first);
  second.destroy();
  EXPECT_EQ(shell.posted, 1);  // one turn of the loop serves them all
  loop();
  EXPECT_EQ(take(), (Log{"ask first", "destroy second", "recover main 2"}));
  EXPECT_FALSE(set.holds(&second));
}

// Closing the main window while downloads run asks about them first; the
// answer decides, and a download ending meanwhile closes nothing.
TEST_F(ProgramWindows, DownloadsRunningAskBeforeTheRound) {
  shell.downloads = true;
  set.userClosed(main);
  set.userClosed(main);  // a second close while the question is up asks nothing more
  EXPECT_EQ(take(), Log{"ask about downloads"});
  shell.downloads = false;  // the download ends while the question is up
  loop();
  EXPECT_EQ(take(), Log{});
  set.downloadsAnswered(false);  // keep the program: every window stays
  EXPECT_EQ(take(), Log{});
  shell.downloads = true;
  set.userClosed(second);  // a popup alone closes as ever
  EXPECT_EQ(take(), (Log{"ask second", "destroy second"}));
  set.userClosed(main);
  set.downloadsAnswered(true);  // stop them: the round goes on as without downloads
  EXPECT_EQ(take(), (Log{"ask about downloads", "ask first", "destroy first"}));
  loop();
  EXPECT_EQ(take(), (Log{"ask main", "destroy main", "quit"}));
  set.downloadsAnswered(true);  // an answer nobody waits for
  EXPECT_EQ(take(), Log{});
}

TEST_F(ProgramWindows, AQuestionUpInAnyWindowUntilAnsweredOrGone) {
  EXPECT_FALSE(set.questionShowing());
  set.questionShown(first);
  set.questionShown(first);  // a sign-in over an alert, say
  set.questionShown(second);
  set.questionAnswered(first);
  set.questionAnswered(second);
  EXPECT_TRUE(set.questionShowing());
  set.questionAnswered(first);
  EXPECT_FALSE(set.questionShowing());
  set.questionAnswered(first);  // answered twice: no debt for the next one
  set.questionShown(first);
  EXPECT_TRUE(set.questionShowing());
  first.destroy();  // its question goes with it
  EXPECT_FALSE(set.questionShowing());
}

// A stopped clock of hang reports: while a question is up anywhere, and for
// a short while after the last one is answered, a report is no hang; the
// shell hears once when reports count again.
TEST_F(ProgramWindows, AReportWhileAQuestionWaitsIsNoHangUntilShortlyAfterTheLastAnswer) {
  const auto grace = std::chrono::duration_cast<std::chrono::milliseconds>(kQuestionAnswerGrace);
  const Log countAgain{"count hangs after " + std::to_string(grace.count()) + " ms"};
  EXPECT_FALSE(set.waitingForUser());
  set.questionShown(first);   // the leave-page question, say
  set.questionShown(second);  // and a permission question in another window
  clock.now += std::chrono::minutes{5};
  EXPECT_TRUE(set.waitingForUser()) << "however long the user takes";
  set.questionAnswered(first);
  EXPECT_TRUE(set.waitingForUser());
  EXPECT_EQ(take(), Log{}) << "one question is still up";
  set.questionAnswered(second);
  EXPECT_EQ(take(), countAgain);
  clock.now += grace - std::chrono::milliseconds{1};
  EXPECT_TRUE(set.waitingForUser()) << "the page is still catching up";
  clock.now += std::chrono::milliseconds{1};
  EXPECT_FALSE(set.waitingForUser());

  // A question that goes with its window ends the waiting as an answer does.
  set.questionShown(second);
  second.destroy();
  EXPECT_EQ(take(), (Log{"destroy second", countAgain[0]}));
  EXPECT_TRUE(set.waitingForUser());
  clock.now += grace;
  EXPECT_FALSE(set.waitingForUser());
  set.questionAnswered(first);  // an answer nobody waits for starts nothing
  EXPECT_EQ(take(), Log{});
  EXPECT_FALSE(set.waitingForUser());
}

// Where the user is, where a question comes up, and which window comes
// forward: the one asking, only when the user is in another of the
// program's windows that asks nothing itself.
struct ForwardCase {
  const char* name;
  int active;                // the window the user is in (0 main, 1 first, 2 second), -1 another program
  bool mainAsks;             // a question is already up in the main window
  std::vector<int> asking;   // questions shown, in order
  std::vector<int> hanging;  // windows whose hang question comes up in one turn of the loop
  std::vector<int> forward;  // how often each window came forward
};

class BringingForward : public ProgramWindows, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(BringingForward, TheQuestionTheUserCannotSeeComesForward) {
  const ForwardCase& c = GetParam();
  PlainWindow* windows[] = {&main, &first, &second};
  if (c.active >= 0) windows[c.active]->active_ = true;
  if (c.mainAsks) set.questionShown(main);
  main.broughtForward_ = 0;
  for (const int window : c.asking) set.questionShown(*windows[window]);
  const auto forward = [&] {
    return std::vector<int>{main.broughtForward_, first.broughtForward_, second.broughtForward_};
  };
  const std::vector<int> beforeHangs = forward();
  for (const int window : c.hanging) set.hangQuestion(*windows[window], true);
  EXPECT_EQ(forward(), beforeHangs) << "a hang waits for the loop";
  loop();
  loop();  // and is decided once
  EXPECT_EQ(forward(), c.forward);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BringingForward,
    ::testing::Values(ForwardCase{"a question under the users window", 0, false, {2}, {}, {0, 0, 1}},
                      ForwardCase{"a question in the users window", 2, false, {2}, {}, {0, 0, 0}},
                      ForwardCase{"the user in another program", -1, false, {2}, {}, {0, 0, 0}},
                      ForwardCase{"the users window asks itself", 0, true, {2}, {}, {0, 0, 0}},
                      ForwardCase{"two questions under the users window", 0, false, {1, 2}, {}, {0, 1, 1}},
                      // One web process, one hang: every window asks, the user's too.
                      ForwardCase{"a hang of every window", 1, false, {}, {1, 2, 0}, {0, 0, 0}},
                      ForwardCase{"a hang of the windows under the users", 0, false, {}, {2, 1}, {0, 0, 1}},
                      ForwardCase{"a hang while the user is elsewhere", -1, false, {}, {1}, {0, 0, 0}}),
    nameOf<ForwardCase>);

TEST_F(ProgramWindows, AHangQuestionGoneBeforeTheLoopBringsNothingForward) {
  main.active_ = true;
  set.hangQuestion(first, true);
  set.hangQuestion(first, false);  // the page answered at once
  set.hangQuestion(second, true);
  second.destroy();  // deleted by the loop: reaching it there would be a use after free
  loop();
  EXPECT_EQ(first.broughtForward_, 0);
}

// Which window a download is told in, and which closes: a window a page
// opened for the download alone.
struct DownloadCase {
  const char* name;
  int from;         // the window whose load became a download (0 main, 1 first, 2 second)
  bool shownPage;   // a load of it had committed
  bool openerGone;  // the window that opened it was closed first
  int told;         // the window told about the download
  bool closes;      // `from` closes
};

class DownloadWindows : public ProgramWindows, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadWindows, AWindowOpenedForADownloadAloneCloses) {
  const DownloadCase& c = GetParam();
  PlainWindow* windows[] = {&main, &first, &second};
  if (c.openerGone) {
    first.destroy();
    loop();
  }
  PlainWindow& told = set.downloadStarted(*windows[c.from], c.shownPage);
  EXPECT_EQ(&told, windows[c.told]);
  EXPECT_EQ(windows[c.from]->isOpen(), !c.closes);
  EXPECT_TRUE(main.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadWindows,
                         ::testing::Values(DownloadCase{"an empty popup", 2, false, false, 1, true},
                                           DownloadCase{"an empty popup whose opener is gone", 2, false, true, 0, true},
                                           DownloadCase{"a popup showing a page", 2, true, false, 2, false},
                                           DownloadCase{"the main window", 0, false, false, 0, false},
                                           DownloadCase{"an empty popup of the main window", 1, false, false, 0, true}),
                         nameOf<DownloadCase>);

}  // namespace
}  // namespace korvalinde
