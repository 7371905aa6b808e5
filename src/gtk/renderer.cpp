/*
 * Looks at the environment only without a usable render node, and returns the setting rather than
 * applying it.
 */
#include "gtk/renderer.hpp"

#include "core/constants.hpp"

namespace korvalinde::gtk {

std::optional<EnvironmentSetting> rendererSetting(const EnvironmentLookup& environment, bool usableRenderNode) {
  if (usableRenderNode || environment(kDmabufRendererSwitch)) return std::nullopt;
  return EnvironmentSetting{kDmabufRendererSwitch, "1"};
}

}  // namespace korvalinde::gtk
