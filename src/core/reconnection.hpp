// What the program does when the web application cannot be reached: its own
// page in place of the engine's error page, and retries of the address that
// failed, with a back-off, until the application loads again. Each shell
// reports what its engine tells it (the main window's navigations, activation,
// network changes) and does what this says.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/constants.hpp"

namespace korvalinde {

// Why a navigation failed, in the engines' common terms. Each shell maps its
// engine's error values here; what counts as the network is decided below.
enum class NavigationError {
  disconnected,
  cannotConnect,
  hostNameNotResolved,
  serverUnreachable,
  timedOut,
  connectionAborted,
  connectionReset,
  certificate,
  cancelled,  // by the user or the page, or replaced by another navigation
  other,      // anything else, an HTTP error page among them
};

// True for the failures that waiting and trying again can mend.
bool isNetworkError(NavigationError error);

class Reconnection {
 public:
  // The main window's navigation to `address` failed. True when the shell is
  // to show kOfflinePage (scripts.hpp) in place of the engine's page and to call
  // retry(scheduled) after delay(). A failure of another kind ends any
  // waiting, and the schedule starts afresh.
  bool failed(std::string_view address, NavigationError error);
  // A navigation of the main window completed without failure. The first one
  // after failed() returned true is the offline page itself.
  void completed();

  enum class Trigger {
    scheduled,  // the delay has passed; the next delay doubles
    now,        // the button, the window activated again, the network changed
  };
  // The address to load again, or nothing when no retry is waiting.
  std::optional<std::string> retry(Trigger trigger);

  bool waiting() const { return address_.has_value(); }
  std::chrono::milliseconds delay() const { return delay_; }

 private:
  std::optional<std::string> address_;  // waiting to be loaded again
  bool pageLoading_ = false;
  std::chrono::milliseconds delay_ = kFirstRetryDelay;
};

}  // namespace korvalinde
