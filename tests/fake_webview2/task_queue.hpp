// The real runtime calls completion and event handlers from the thread's
// message pump, never from inside the call that started the work. The fake
// does the same through a message-only window of its own; with
// KORVALINDE_FAKE_WEBVIEW2_SYNC=1 it runs the work at once instead, to show
// that the program copes with either order.
#pragma once
#include <functional>

namespace fake {

void later(std::function<void()> work);

}  // namespace fake
