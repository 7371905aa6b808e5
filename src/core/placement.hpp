// Window placement shared by both window shells.
#pragma once
#include <climits>

#include "constants.hpp"

namespace korvalinde {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Half of a difference, rounded toward minus infinity (-41 gives -21), so a
// window larger than the screen overhangs both edges by the same amount.
constexpr int floorHalf(int difference) { return difference >= 0 ? difference / 2 : -((1 - difference) / 2); }

// Top-left corner that centres a window of the given outer size on a screen.
constexpr Point centredOrigin(int screenWidth, int screenHeight, int width, int height) {
  return {floorHalf(screenWidth - width), floorHalf(screenHeight - height)};
}

// CSS pixels as pixels of a screen at `dpi`, rounded to the nearest; a page's
// absurd size stops at the largest a window can have.
constexpr int devicePixels(unsigned cssPixels, unsigned dpi) {
  const unsigned long long device =
      (static_cast<unsigned long long>(cssPixels) * dpi + kCssPixelsPerInch / 2) / kCssPixelsPerInch;
  return device > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(device);
}

}  // namespace korvalinde
