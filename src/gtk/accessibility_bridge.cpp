#include "gtk/accessibility_bridge.hpp"

#include <cstdlib>
#include <string>
#include <utility>

#include <atk-bridge.h>

namespace korvalinde::gtk {
namespace {

// The accessibility bridge's own switch: set to 1, GTK leaves the bridge out.
const std::string& bridgeSwitch() {
  static const std::string name{"NO_AT_BRIDGE"};
  return name;
}

}  // namespace

AccessibilityBridge::AccessibilityBridge() : held_(std::getenv(bridgeSwitch().c_str()) == nullptr) {
  if (held_) setenv(bridgeSwitch().c_str(), "1", 0);
}

void AccessibilityBridge::gtkInitialised() const {
  if (held_) unsetenv(bridgeSwitch().c_str());
}

// The call GTK makes inside gtk_init. Without an accessibility bus it
// fails, as GTK's own would have, and the program runs on without one.
void AccessibilityBridge::connect() {
  if (std::exchange(held_, false)) static_cast<void>(atk_bridge_adaptor_init(nullptr, nullptr));
}

}  // namespace korvalinde::gtk
