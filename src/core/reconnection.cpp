#include "core/reconnection.hpp"

#include <algorithm>

#include "core/origin.hpp"

namespace korvalinde {

bool isNetworkError(NavigationError error) {
  switch (error) {
    case NavigationError::disconnected:
    case NavigationError::cannotConnect:
    case NavigationError::hostNameNotResolved:
    case NavigationError::serverUnreachable:
    case NavigationError::timedOut:
    case NavigationError::connectionAborted:
    case NavigationError::connectionReset:
      return true;
    case NavigationError::certificate:
    case NavigationError::cancelled:
    case NavigationError::other:
      break;
  }
  return false;
}

bool Reconnection::failed(std::string_view address, NavigationError error) {
  // Not an error: whatever replaced or stopped the navigation decides.
  if (error == NavigationError::cancelled) return false;
  // A certificate is never retried silently, and other origins (a sign-in
  // provider) are not the program's to mend: the engine's page stays.
  if (!isNetworkError(error) || !isApplicationOrigin(address)) {
    address_.reset();
    delay_ = kFirstRetryDelay;
    return false;
  }
  address_ = std::string{address};
  pageLoading_ = true;
  return true;
}

void Reconnection::completed() {
  if (pageLoading_) {
    pageLoading_ = false;
    return;
  }
  address_.reset();
  delay_ = kFirstRetryDelay;
}

std::optional<std::string> Reconnection::retry(Trigger trigger) {
  if (!address_) return std::nullopt;
  if (trigger == Trigger::scheduled) delay_ = std::min(delay_ * 2, kLongestRetryDelay);
  return address_;
}

}  // namespace korvalinde
