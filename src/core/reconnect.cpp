/*
 * Decides which failed navigations are tried again and builds the page shown meanwhile. failed()
 * stores the address, retry() hands it out for as long as it is stored, and completed() clears it
 * once something other than that page has loaded.
 */
#include "reconnect.hpp"

#include <algorithm>

#include "origin.hpp"
#include "scripts.hpp"

namespace korvalinde {
namespace {

void replaceAll(std::string& text, std::string_view name, std::string_view value) {
  // The search resumes after the inserted value, so a value that itself contains the name is not
  // replaced again and the loop ends.
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

}  // namespace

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

std::string offlinePage() {
  std::string page{kOfflinePageMarkup};
  replaceAll(page, "@PRODUCT@", kProductName);
  replaceAll(page, "@RETRY@", kRetryAddress);
  return page;
}

bool Reconnection::failed(std::string_view address, NavigationError error) {
  // Not an error: whatever replaced or stopped the navigation decides.
  if (error == NavigationError::cancelled) return false;
  // A certificate is never retried silently, and other origins (a sign-in
  // provider) are not the program's to mend: the engine's page stays.
  if (!isNetworkError(error) || !isApplicationOrigin(address)) {
    address_.reset();
    return false;
  }
  address_ = std::string{address};
  pageLoading_ = true;
  return true;
}

void Reconnection::completed() {
  // The flag is used up by one completion, so the next one counts as the application and ends the
  // waiting.
  if (pageLoading_) {
    pageLoading_ = false;
    return;
  }
  address_.reset();
  delay_ = kFirstRetryDelay;
}

std::optional<std::string> Reconnection::retry(Trigger trigger) {
  if (!address_) return std::nullopt;
  // Trigger::now leaves the delay as it is, so retries by hand do not lengthen the back-off.
  if (trigger == Trigger::scheduled) delay_ = std::min(delay_ * 2, kLongestRetryDelay);
  return address_;
}

}  // namespace korvalinde
