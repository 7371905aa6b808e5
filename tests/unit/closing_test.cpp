#include "core/closing.hpp"

#include <gtest/gtest.h>

namespace korvalinde {
namespace {

struct Window {};

TEST(CloseRound, AsksEachWindowInTurnAndEndsWithTheLast) {
  Window popup, second, main;
  CloseRound<Window> round;
  EXPECT_EQ(round.begin({&popup, &second, &main}), &popup);
  EXPECT_EQ(round.closed(&popup), &second);
  EXPECT_EQ(round.closed(&second), &main);
  EXPECT_TRUE(round.waiting());
  EXPECT_EQ(round.closed(&main), nullptr);
  EXPECT_FALSE(round.waiting());
}

TEST(CloseRound, TheMainWindowAsksThePopupsFirstAPopupOnlyItself) {
  Window popup, second, main;
  CloseRound<Window> round;
  EXPECT_EQ(round.userClosed(&second, &main, {&popup, &second}), &second);
  EXPECT_FALSE(round.waiting());  // no round: only its own page is asked
  EXPECT_EQ(round.userClosed(&main, &main, {&popup, &second}), &popup);
  EXPECT_EQ(round.closed(&popup), &second);
  EXPECT_EQ(round.closed(&second), &main);
  EXPECT_EQ(round.userClosed(&main, &main, {}), &main);
}

TEST(CloseRound, AUserWhoStaysKeepsTheRestOpenUntilTheNextClose) {
  Window popup, second, main;
  CloseRound<Window> round;
  round.begin({&popup, &second, &main});
  EXPECT_EQ(round.closed(&popup), &second);
  // The user stays on `second`: nothing more is asked. The next close asks
  // the windows still open, from the start.
  EXPECT_EQ(round.asking(), &second);
  EXPECT_EQ(round.begin({&second, &main}), &second);
  EXPECT_EQ(round.closed(&second), &main);
}

TEST(CloseRound, APopupTheUserClosesAfterStayingClosesAlone) {
  Window popup, main;
  CloseRound<Window> round;
  EXPECT_EQ(round.userClosed(&main, &main, {&popup}), &popup);
  // The user stays on the popup's page, then closes the popup itself and
  // leaves its page: only the popup closes, the main window is not asked.
  EXPECT_EQ(round.userClosed(&popup, &main, {&popup}), &popup);
  EXPECT_EQ(round.closed(&popup), nullptr);
  EXPECT_FALSE(round.waiting());
}

TEST(CloseRound, AWindowClosedOtherwiseIsNotAskedAndAsksNobodyElse) {
  Window popup, second, main;
  CloseRound<Window> round;
  round.begin({&popup, &second, &main});
  // A page closed `second` meanwhile: the popup is still being asked.
  EXPECT_EQ(round.closed(&second), nullptr);
  EXPECT_EQ(round.asking(), &popup);
  EXPECT_EQ(round.closed(&popup), &main);
  EXPECT_EQ(CloseRound<Window>{}.begin({}), nullptr);
}

}  // namespace
}  // namespace korvalinde
