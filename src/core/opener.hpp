// The test every address passes before the desktop shell may open it.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/constants.hpp"
#include "core/rate_limit.hpp"

namespace korvalinde {

class SystemServices;

// The form of an address that may go to the shell, or nothing. Only addresses
// beginning with "http://", "https://" or "mailto:" (exact bytes) are taken.
// Bytes that can never stand raw in an address and that would let it split or
// extend a handler's command line are percent-encoded; from mailto: addresses
// every attach/attachment header field is dropped, whichever of & ? # ; ends
// it. A valid address is unchanged, and so is the function's own output.
// Text holding a NUL cannot be handed to the shell and yields nothing.
std::optional<std::string> externalAddress(std::string_view address);

// Hands an accepted address to the shell; anything else is ignored silently.
void openExternal(std::string_view address, SystemServices& system);

// A navigation to a mailto: address is never loaded in a view: the address
// goes to the desktop's mail program, and only when the user's own click or
// key press started the navigation.
enum class MailNavigation { notMail, dropped, toMailProgram };
MailNavigation mailNavigation(std::string_view address, bool userGesture);

// Addresses that pages hand over: the same test as openExternal, and at most
// a burst of kExternalOpenBurst within kExternalOpenPeriod; beyond that they
// are dropped in silence, as a failed open is.
class PageOpener {
 public:
  explicit PageOpener(SystemServices& system, Clock clock = std::chrono::steady_clock::now)
      : system_(system), limit_(kExternalOpenBurst, kExternalOpenPeriod, std::move(clock)) {}
  void open(std::string_view address);

 private:
  SystemServices& system_;
  RateLimit limit_;
};

}  // namespace korvalinde
