// Bringing the browser back after the browser process exited: every browser
// of the environment went with it, so a new environment and main browser are
// made from the same profile, tried again after a pause while the dying
// process still holds the profile. Which failures count, and how often the
// program recovers at all, is the set of windows' rule (core/window_set.hpp).
#pragma once
#include <windows.h>

#include <string_view>

#include "win32/host_window.hpp"

namespace korvalinde::win32 {

// A step of making a browser that the runtime failed, and how.
struct StepFailure {
  std::string_view text;  // kEnvironmentFailedText or kControllerFailedText
  HRESULT result;
};

// Runs `start(context)` (a new environment, then the main browser from it;
// a success also when `main` closed meanwhile) until it succeeds, with a
// pause before each new try while the messages go on. A failure that no
// pause mends, or the last one, ends the program. False when `main` closed
// meanwhile: nothing is left to bring back.
bool startAgain(const HostWindow& main, StepFailure (*start)(void* context), void* context);

template <typename Start>
bool startAgain(const HostWindow& main, Start& start) {
  return startAgain(
      main, [](void* context) { return (*static_cast<Start*>(context))(); }, &start);
}

}  // namespace korvalinde::win32
