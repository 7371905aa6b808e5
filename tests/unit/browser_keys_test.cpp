/*
 * Checks two lookups against tables of cases: which action a key stands for together with its
 * modifiers, and which zoom level follows the current one in a given direction. The first table
 * sets near misses beside the hits, because a lookup that ignored an extra modifier would still
 * pass the hits alone.
 */
#include "core/browser_keys.hpp"

#include <gtest/gtest.h>

namespace korvalinde {
namespace {

using enum BrowserKey;
using A = BrowserAction;

TEST(BrowserKeys, ExactlyTheBrowsersSet) {
  // The values stand in the order control, shift, alt. A swapped pair would still compile, since
  // all three take a plain true or false.
  const KeyModifiers none{}, ctrl{true, false, false}, ctrlShift{true, true, false}, alt{false, false, true},
      shift{false, true, false}, ctrlAlt{true, false, true};
  const struct {
    BrowserKey key;
    KeyModifiers modifiers;
    BrowserAction action;
  } cases[] = {
      {left, alt, A::back},
      {right, alt, A::forward},
      {f5, none, A::reload},
      {r, ctrl, A::reload},
      {f5, ctrl, A::reloadWithoutCache},
      {r, ctrlShift, A::reloadWithoutCache},
      {plus, ctrl, A::zoomIn},
      {plus, ctrlShift, A::zoomIn},  // + is a shifted key on many keyboards
      {minus, ctrl, A::zoomOut},
      {zero, ctrl, A::zoomReset},
      {p, ctrl, A::print},
      {f, ctrl, A::find},
      {f3, none, A::findNext},
      {f3, shift, A::findPrevious},
      // Not browser keys here: the plain keys, other modifiers, other keys.
      {left, none, A::none},
      {left, ctrl, A::none},
      {right, ctrlAlt, A::none},
      {r, none, A::none},
      {r, alt, A::none},
      {f5, shift, A::none},
      {f5, ctrlShift, A::none},
      {p, ctrlShift, A::none},
      {f, none, A::none},
      {f, ctrlShift, A::none},
      {f, alt, A::none},
      {f3, ctrl, A::none},
      {f3, alt, A::none},
      {plus, none, A::none},
      {zero, alt, A::none},
      {other, ctrl, A::none},
      {other, ctrlShift, A::none},  // Ctrl+Shift+I, the developer tools in a browser
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.key) << " ctrl " << c.modifiers.control << " shift "
                                    << c.modifiers.shift << " alt " << c.modifiers.alt);
    EXPECT_EQ(browserKeyAction(c.key, c.modifiers), c.action);
  }
}

TEST(BrowserKeys, ZoomGoesByTheBrowsersSteps) {
  // A level between two steps goes to the next step in the direction asked: 1.05 gives 1.1 upwards
  // and 1.0 downwards. At the ends it stays, at 5.0 and 0.25, and 9.0 comes down to 5.0.
  const struct {
    double current;
    int direction;
    double next;
  } cases[] = {
      {1.0, 1, 1.1},  {1.1, 1, 1.25},  {1.0, -1, 0.9},   {0.9, -1, 0.8}, {5.0, 1, 5.0},  {0.25, -1, 0.25},
      {1.05, 1, 1.1}, {1.05, -1, 1.0}, {1.0004, 1, 1.1}, {9.0, -1, 5.0}, {0.1, 1, 0.25}, {2.0 / 3, 1, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.direction);
    // Allows a few units in the last place, so rounding in the last bits does not fail a case.
    EXPECT_DOUBLE_EQ(nextZoomLevel(c.current, c.direction), c.next);
  }
}

}  // namespace
}  // namespace korvalinde
