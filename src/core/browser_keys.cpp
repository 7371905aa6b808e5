/*
 * Turns a key and its modifiers into the name of a browser action, and steps a zoom factor along a
 * fixed table. Neither function keeps state or carries anything out. Alt is settled first, then
 * Control, then the bare keys.
 */
#include "core/browser_keys.hpp"

#include <array>

namespace korvalinde {
namespace {

// Must stay ascending: nextZoomLevel takes the first level past the current one, and the two ends
// are its limits.
constexpr std::array kZoomLevels{0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                 1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};
// A level set by another step from this one, or rounded on its way, counts as the same.
constexpr double kSameLevel = 0.001;

BrowserAction withControl(BrowserKey key, bool shift) {
  switch (key) {
    case BrowserKey::plus:
      return BrowserAction::zoomIn;
    case BrowserKey::minus:
      return BrowserAction::zoomOut;
    case BrowserKey::zero:
      return BrowserAction::zoomReset;
    case BrowserKey::r:
      return shift ? BrowserAction::reloadWithoutCache : BrowserAction::reload;
    case BrowserKey::f5:
      return shift ? BrowserAction::none : BrowserAction::reloadWithoutCache;
    case BrowserKey::p:
      return shift ? BrowserAction::none : BrowserAction::print;
    case BrowserKey::f:
      return shift ? BrowserAction::none : BrowserAction::find;
    default:
      return BrowserAction::none;
  }
}

}  // namespace

BrowserAction browserKeyAction(BrowserKey key, KeyModifiers modifiers) {
  if (modifiers.alt) {
    // AltGr, which Windows reports as Control with Alt, thus triggers nothing.
    if (modifiers.control || modifiers.shift) return BrowserAction::none;
    if (key == BrowserKey::left) return BrowserAction::back;
    if (key == BrowserKey::right) return BrowserAction::forward;
    return BrowserAction::none;
  }
  if (modifiers.control) return withControl(key, modifiers.shift);
  if (key == BrowserKey::f5 && !modifiers.shift) return BrowserAction::reload;
  if (key == BrowserKey::f3) return modifiers.shift ? BrowserAction::findPrevious : BrowserAction::findNext;
  return BrowserAction::none;
}

double nextZoomLevel(double current, int direction) {
  if (direction > 0) {
    for (const double level : kZoomLevels) {
      // From 0.333 the bar is 0.334, so 1/3 is skipped and the step lands on 0.5.
      if (level > current + kSameLevel) return level;
    }
    return kZoomLevels.back();
  }
  // A direction of 0 also steps down. From 1.05, between levels, this gives 1.0.
  for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level) {
    if (*level < current - kSameLevel) return *level;
  }
  return kZoomLevels.front();
}

}  // namespace korvalinde
