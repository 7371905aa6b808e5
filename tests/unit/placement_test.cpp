/*
 * Works window geometry through tables of numbers: halving, centring on a screen, cutting to a
 * work area, cascading from an opener and scaling CSS pixels. Rectangles read x, y, width, height
 * in desktop coordinates, so a second monitor can start at x 1920. A work area without a positive
 * size sets no limit.
 */
#include "core/placement.hpp"

#include <gtest/gtest.h>

namespace korvalinde {
namespace {

// Plain int division would give -20 for -41, not -21. The pairs -296 and -92 are 1024 - 1320 and
// 768 - 860, which give the origin -148, -46 in the next test.
TEST(Placement, HalvesRoundTowardMinusInfinity) {
  const struct {
    int difference, half;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {41, 20}, {-1, -1}, {-2, -1}, {-41, -21}, {-296, -148}, {-92, -46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.difference);
    EXPECT_EQ(floorHalf(c.difference), c.half);
  }
}

// Centring goes by the screen, the limits by the work area: on full HD y is (1080 - 860) / 2 = 110
// wherever the bar is. Under the 64 pixel top panel y would be (940 - 860) / 2 = 40, so it moves
// down to 64.
TEST(Placement, MainWindowIsCentredWhereItFitsAndInsideTheWorkAreaElsewhere) {
  const Size wanted{1320, 860};
  const struct {
    const char* what;
    Rect screen, workArea, placed;
  } cases[] = {
      {"full HD, task bar below", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {300, 110, 1320, 860}},
      {"full HD, panel on top", {0, 0, 1920, 1080}, {0, 32, 1920, 1048}, {300, 110, 1320, 860}},
      {"exactly the work area", {0, 0, 1320, 860}, {0, 0, 1320, 860}, {0, 0, 1320, 860}},
      {"odd differences", {0, 0, 1401, 901}, {0, 0, 1401, 901}, {40, 20, 1320, 860}},
      {"laptop, task bar below", {0, 0, 1366, 768}, {0, 0, 1366, 728}, {23, 0, 1320, 728}},
      {"small screen, both sides shrink", {0, 0, 1024, 768}, {0, 0, 1024, 728}, {0, 0, 1024, 728}},
      {"fits, but centring puts the title bar under a top panel",
       {0, 0, 1400, 940},
       {0, 64, 1400, 876},
       {40, 64, 1320, 860}},
      {"task bar on the left", {0, 0, 1366, 900}, {60, 0, 1306, 900}, {60, 20, 1306, 860}},
      {"a second monitor right of the first", {1920, 0, 1366, 768}, {1920, 27, 1366, 741}, {1943, 27, 1320, 741}},
      {"no work area known: the screen alone", {0, 0, 1024, 768}, {0, 0, 0, 0}, {-148, -46, 1320, 860}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(placedWindow(c.screen, c.workArea, wanted), c.placed);
  }
}

TEST(Placement, APopupsSizeStaysWithinTheWorkArea) {
  EXPECT_EQ(fittedSize({500, 400}, {0, 0, 1366, 728}), (Size{500, 400}));
  EXPECT_EQ(fittedSize({1320, 860}, {0, 0, 1366, 728}), (Size{1320, 728}));
  EXPECT_EQ(fittedSize({4000, 3000}, {0, 27, 1366, 741}), (Size{1366, 741}));
  EXPECT_EQ(fittedSize({4000, 3000}, {0, 0, -1, 0}), (Size{4000, 3000}));
}

// The step is 30 on both axes and each axis wraps by itself: 600 + 30 + 1320 = 1950 passes 1920,
// so x restarts at 0 while y still becomes 130.
TEST(Placement, APageWithoutAPositionOpensOverItsOpenerCascaded) {
  const Rect work{0, 27, 1920, 1053};
  const struct {
    const char* name;
    Rect opener;
    Size wanted;
    Rect placed;
  } cases[] = {
      {"a step down and right", {300, 100, 1320, 860}, {1320, 860}, {330, 130, 1320, 860}},
      {"past the right edge starts at the left", {600, 100, 1320, 860}, {1320, 860}, {0, 130, 1320, 860}},
      {"past the bottom starts at the top", {100, 200, 800, 860}, {800, 860}, {130, 27, 800, 860}},
      {"larger than the work area", {0, 27, 1920, 1053}, {2500, 1400}, {0, 27, 1920, 1053}},
      {"an opener off the work area", {-2000, 100, 800, 600}, {800, 600}, {0, 130, 800, 600}},
  };
  for (const auto& c : cases) EXPECT_EQ(cascadedWindow(c.opener, c.wanted, work), c.placed) << c.name;
  // A work area the system could not tell is no limit.
  EXPECT_EQ(cascadedWindow({10, 10, 100, 100}, {100, 100}, {}), (Rect{40, 40, 100, 100}));
}

// The result is css * dpi / 96. The largest request comes to 8589934590 at 192 dpi, more than 32
// bits hold, so it must be computed wider and then cut to the int maximum.
TEST(Placement, CssPixelsAtTheScreensScale) {
  const struct {
    unsigned css, dpi;
    int device;
  } cases[] = {
      {500, 96, 500},
      {500, 144, 750},
      {400, 144, 600},
      {100, 120, 125},
      {0, 192, 0},
      // 126.25 and 1.5 round to the nearest, half up.
      {101, 120, 126},
      {1, 144, 2},
      // As large as a page can ask, and no larger than a window can be.
      {4294967295u, 192, 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.css << " at " << c.dpi);
    EXPECT_EQ(devicePixels(c.css, c.dpi), c.device);
  }
}

}  // namespace
}  // namespace korvalinde
