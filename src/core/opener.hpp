// The test every address passes before the desktop shell may open it.
#pragma once
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/constants.hpp"
#include "core/rate_limit.hpp"
#include "core/shell.hpp"

namespace korvalinde {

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

// Addresses that pages hand over, each with the window it came from: the
// same test as openExternal, and at most a burst of kExternalOpenBurst within
// kExternalOpenPeriod; beyond that they are dropped in silence, as a failed
// open is. One act opens once: the address that window had opened less than
// kRepeatedOpenPeriod ago (counted from when the shell was done with it) is
// dropped too, as the second click of a double click on a link or on a
// button that opens it. From another window, or later, it opens again.
class PageOpener {
 public:
  explicit PageOpener(SystemServices& system, Clock clock = std::chrono::steady_clock::now)
      : system_(system), limit_(kExternalOpenBurst, kExternalOpenPeriod, std::move(clock)) {}
  void open(std::string_view address, WindowId from);

 private:
  struct Opened {
    WindowId from{};
    std::string address;  // as it went to the shell
    SteadyTime at{};      // when the shell was done with it
  };

  SystemServices& system_;
  RateLimit limit_;
  // The latest opens, the oldest overwritten: no more than the limit lets
  // through can be within kRepeatedOpenPeriod.
  static_assert(kRepeatedOpenPeriod <= kExternalOpenPeriod);
  std::array<Opened, kExternalOpenBurst> recent_{};
  std::size_t next_ = 0;
};

}  // namespace korvalinde
