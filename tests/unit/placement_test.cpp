#include "placement.hpp"

#include <gtest/gtest.h>

namespace korvalinde {
namespace {

TEST(Placement, HalvesRoundTowardMinusInfinity) {
  const struct {
    int difference, half;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {41, 20}, {-1, -1}, {-2, -1}, {-41, -21}, {-296, -148}, {-92, -46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.difference);
    EXPECT_EQ(floorHalf(c.difference), c.half);
  }
}

TEST(Placement, CentresTheMainWindowOnCommonScreens) {
  const struct {
    int screenWidth, screenHeight;
    Point origin;
  } cases[] = {
      {1920, 1080, {300, 110}},
      {1024, 768, {-148, -46}},  // the window overhangs both edges equally
      {1321, 861, {0, 0}},
      {1279, 819, {-21, -21}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight);
    EXPECT_EQ(centredOrigin(c.screenWidth, c.screenHeight, 1320, 860), c.origin);
  }
}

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
