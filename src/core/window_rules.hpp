// Rules over the set of windows (window_set.hpp) that need no more than
// what the set already tells of them.
#pragma once
#include "core/window_set.hpp"

namespace korvalinde {

// A question came up in `asking` (about a page that does not answer, say).
// When the user is in another of the program's windows that asks nothing
// itself, the question would sit unseen underneath: `asking` is to come
// forward. When the user is in another program, the keyboard stays there;
// the question waits in its window. `Window` has isActive() (the user is in
// it) and asking() (it shows such a question).
template <typename Window>
bool questionComesForward(const WindowSet<Window>& windows, const Window& asking) {
  const Window* active = windows.find([](const Window& open) { return open.isActive(); });
  return active && active != &asking && !active->asking();
}

}  // namespace korvalinde
