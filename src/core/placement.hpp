// Window placement shared by both window shells.
#pragma once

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

}  // namespace korvalinde
