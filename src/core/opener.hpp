// The test every address passes before the desktop shell may open it.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/constants.hpp"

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

// How often pages may have the desktop open something: a burst of
// kExternalOpenBurst within kExternalOpenPeriod, then nothing until the oldest
// of them is that long ago.
class OpenLimit {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit OpenLimit(Clock clock = std::chrono::steady_clock::now);
  // True, and counted, when one more open fits.
  bool take();

 private:
  Clock clock_;
  std::array<std::chrono::steady_clock::time_point, kExternalOpenBurst> recent_{};  // a ring, oldest at next_
  std::size_t next_ = 0;
  std::size_t used_ = 0;
};

// Addresses that pages hand over: the same test as openExternal, and beyond
// the limit they are dropped in silence, as a failed open is.
class PageOpener {
 public:
  explicit PageOpener(SystemServices& system, OpenLimit::Clock clock = std::chrono::steady_clock::now)
      : system_(system), limit_(std::move(clock)) {}
  void open(std::string_view address);

 private:
  SystemServices& system_;
  OpenLimit limit_;
};

}  // namespace korvalinde
