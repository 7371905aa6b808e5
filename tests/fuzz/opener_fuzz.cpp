// The address filter: what it lets out is safe, filtering its output changes
// nothing, and a valid address passes byte for byte.
#include <cstddef>
#include <cstdint>

#include "core/opener.hpp"
#include "properties.hpp"

using namespace korvalinde;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address{reinterpret_cast<const char*>(data), size};
  const auto safe = externalAddress(address);
  const bool valid = fuzz::acceptedScheme(address) && !fuzz::hasUnsafeByte(address) && !fuzz::hasAttachField(address);
  fuzz::require(!valid || safe == address, "a valid address passes unchanged");
  if (!safe) {
    fuzz::require(!fuzz::acceptedScheme(address) || address.find('\0') != std::string_view::npos,
                  "an address is refused only for its scheme or a NUL");
    return 0;
  }
  fuzz::requireSafeForTheShell(*safe);
  fuzz::require(externalAddress(*safe) == safe, "filtering the output again changes nothing");
  return 0;
}
