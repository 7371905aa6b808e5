/*
 * Gives the switch the value "1" only when no render node is usable and the lookup finds nothing.
 */
#include "renderer.hpp"

#include "constants.hpp"

namespace korvalinde {

std::optional<EnvironmentSetting> rendererSetting(const EnvironmentLookup& environment, bool usableRenderNode) {
  if (usableRenderNode || environment(kDmabufRendererSwitch)) return std::nullopt;
  return EnvironmentSetting{kDmabufRendererSwitch, "1"};
}

}  // namespace korvalinde
