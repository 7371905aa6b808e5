// The rules over the set of windows, with windows that only say whether the
// user is in them and whether they ask.
#include "core/window_rules.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace korvalinde {
namespace {

struct Window {
  bool isOpen() const { return true; }
  bool askToClose() { return false; }
  void destroy() {}
  void recover(long) {}
  bool isActive() const { return active; }
  bool asking() const { return asks; }
  bool active = false;
  bool asks = false;
};

struct Shell final : WindowSetShell {
  void goOnLater() override {}
  void quit() override {}
  void recoveriesRanOut(long) override {}
};

// A question comes up in the popup; where the user is decides.
TEST(QuestionComesForward, OnlyFromUnderAnotherOfTheProgramsWindowsThatAsksNothing) {
  struct Case {
    const char* name;
    int active;  // 0 the main window, 1 the popup, -1 another program
    bool mainAsks;
    bool comesForward;
  };
  const Case cases[] = {
      {"the user is in the main window", 0, false, true},
      {"the main window asks a question of its own", 0, true, false},
      {"the user is in the popup already", 1, false, false},
      {"the user is in another program", -1, false, false},
  };
  for (const Case& c : cases) {
    Shell shell;
    WindowSet<Window> windows{shell};
    Window& main = windows.addMain(std::make_unique<Window>());
    Window& popup = windows.addOpened(std::make_unique<Window>(), &main);
    main.active = c.active == 0;
    popup.active = c.active == 1;
    main.asks = c.mainAsks;
    popup.asks = true;
    EXPECT_EQ(questionComesForward(windows, popup), c.comesForward) << c.name;
  }
}

}  // namespace
}  // namespace korvalinde
