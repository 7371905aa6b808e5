// Closing asks the pages first. A page that guards unsaved work asks the user
// whether to leave; the window closes only once its page agreed. Closing the
// main window asks every window in turn, the windows pages opened first and
// the main window last: the windows whose pages agree close one by one, and
// the first page the user stays on ends the round with every window still
// left open. Neither engine says that the user stayed; the round simply
// waits, and the next close begins a new one.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

namespace korvalinde {

// The main window, or one that a page opened.
enum class WindowRole { main, openedByPage };

// A page's window.close() closes only a window that a page opened; the main
// window is the user's to close.
constexpr bool pageMayClose(WindowRole role) { return role == WindowRole::openedByPage; }

template <typename Window>
class CloseRound {
 public:
  // The windows to ask, in order, replacing any round still waiting. The
  // window to ask first, or null when there are none.
  Window* begin(std::vector<Window*> windows) {
    waiting_ = std::move(windows);
    return asking();
  }
  // The user closed `window`. A window a page opened asks only its own page,
  // and ends a round the user stayed in: its closing must not go on to ask
  // (and so close) the main window. The main window asks the open `popups`
  // first, then itself, as a new round. The window to ask first.
  Window* userClosed(Window* window, Window* main, std::vector<Window*> popups) {
    if (window != main) {
      waiting_.clear();
      return window;
    }
    popups.push_back(main);
    return begin(std::move(popups));
  }
  // The window whose page is being asked now, or null.
  Window* asking() const { return waiting_.empty() ? nullptr : waiting_.front(); }
  // `window` is closing or gone (its page agreed, or it closed some other
  // way): the window to ask next, or null when none is left to ask.
  Window* closed(Window* window) {
    const bool wasAsked = asking() == window;
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), window), waiting_.end());
    return wasAsked ? asking() : nullptr;
  }
  bool waiting() const { return !waiting_.empty(); }

 private:
  std::vector<Window*> waiting_;  // the one being asked first
};

}  // namespace korvalinde
