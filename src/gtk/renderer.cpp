#include "gtk/renderer.hpp"

namespace korvalinde::gtk {
namespace {
// WebKitGTK's switch for its DMA-BUF renderer.
constexpr std::string_view kDmabufRendererSwitch = "WEBKIT_DISABLE_DMABUF_RENDERER";
}  // namespace

std::optional<EnvironmentSetting> rendererSetting(const EnvironmentLookup& environment, bool usableRenderNode) {
  if (usableRenderNode || environment(kDmabufRendererSwitch)) return std::nullopt;
  return EnvironmentSetting{kDmabufRendererSwitch, "1"};
}

}  // namespace korvalinde::gtk
