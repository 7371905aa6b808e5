// Window placement shared by both window shells.
#pragma once
#include <algorithm>
#include <climits>

#include "core/constants.hpp"

namespace korvalinde {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Half of a difference, rounded toward minus infinity (-41 gives -21).
constexpr int floorHalf(int difference) { return difference >= 0 ? difference / 2 : -((1 - difference) / 2); }

// Top-left corner that centres a window of the given outer size on a screen.
constexpr Point centredOrigin(int screenWidth, int screenHeight, int width, int height) {
  return {floorHalf(screenWidth - width), floorHalf(screenHeight - height)};
}

// A window larger than the work area (the screen without its task bars and
// panels) would have its title bar and close button out of reach: it is
// shrunk to the work area. A work area the system could not tell is no limit.
constexpr Size fittedSize(Size wanted, const Rect& workArea) {
  if (workArea.width <= 0 || workArea.height <= 0) return wanted;
  return {std::min(wanted.width, workArea.width), std::min(wanted.height, workArea.height)};
}

// The main window: at its size and centred on the screen where that lies
// inside the work area; else shrunk to the work area and moved just as far
// as it takes to lie inside it.
constexpr Rect placedWindow(const Rect& screen, const Rect& workArea, Size wanted) {
  const Size size = fittedSize(wanted, workArea);
  const Point centred = centredOrigin(screen.width, screen.height, size.width, size.height);
  Rect placed{screen.x + centred.x, screen.y + centred.y, size.width, size.height};
  if (workArea.width <= 0 || workArea.height <= 0) return placed;
  placed.x = std::clamp(placed.x, workArea.x, workArea.x + workArea.width - size.width);
  placed.y = std::clamp(placed.y, workArea.y, workArea.y + workArea.height - size.height);
  return placed;
}

// A window a page opened without a position: over its opener, a little down
// and to the right, as browsers cascade their windows, at its size as far as
// the work area allows. An axis on which the step would leave the work area
// starts again at the work area's edge, so the windows do not pile up in a
// corner.
constexpr Rect cascadedWindow(const Rect& opener, Size wanted, const Rect& workArea) {
  const Size size = fittedSize(wanted, workArea);
  Rect placed{opener.x + kCascadeStep, opener.y + kCascadeStep, size.width, size.height};
  if (workArea.width <= 0 || workArea.height <= 0) return placed;
  if (placed.x < workArea.x || placed.x + size.width > workArea.x + workArea.width) placed.x = workArea.x;
  if (placed.y < workArea.y || placed.y + size.height > workArea.y + workArea.height) placed.y = workArea.y;
  return placed;
}

// CSS pixels as pixels of a screen at `dpi`, rounded to the nearest; a page's
// absurd size stops at the largest a window can have.
constexpr int devicePixels(unsigned cssPixels, unsigned dpi) {
  const unsigned long long device =
      (static_cast<unsigned long long>(cssPixels) * dpi + kCssPixelsPerInch / 2) / kCssPixelsPerInch;
  return device > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(device);
}

}  // namespace korvalinde
