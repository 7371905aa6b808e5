// The test every address passes before the desktop shell may open it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvalinde {

class SystemServices;

// The form of an address that may go to the shell, or nothing. Only addresses
// beginning with "http://", "https://" or "mailto:" (exact bytes) are taken.
// Bytes that can never stand raw in an address and that would let it split or
// extend a handler's command line are percent-encoded; from mailto: addresses
// the attach/attachment parameters are dropped. A valid address is unchanged.
// Text holding a NUL cannot be handed to the shell and yields nothing.
std::optional<std::string> externalAddress(std::string_view address);

// Hands an accepted address to the shell; anything else is ignored silently.
void openExternal(std::string_view address, SystemServices& system);

}  // namespace korvalinde
