// The Linux shell's choice of WebKitGTK renderer: a rule of that shell alone,
// platform-free, so it is tested here with the core's.
#include "gtk/renderer.hpp"

#include <gtest/gtest.h>

namespace korvalinde::gtk {
namespace {

TEST(RendererSetting, CheaperPathOnlyWithoutAGpuAndWithoutTheUsersOwnChoice) {
  const struct {
    const char* label;
    bool usableRenderNode;
    std::optional<std::string> users;  // the user's WEBKIT_DISABLE_DMABUF_RENDERER
    bool setsSwitch;
  } cases[] = {
      {"no GPU: DMA-BUF renderer off", false, std::nullopt, true},
      {"GPU: the fast path stays", true, std::nullopt, false},
      {"no GPU, user wants DMA-BUF", false, "0", false},
      {"no GPU, user already switched it off", false, "1", false},
      {"no GPU, set but empty is still the user's", false, "", false},
      {"GPU, user switched it off", true, "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string asked;
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      asked = std::string{name};
      return c.users;
    };
    const std::optional<EnvironmentSetting> setting = rendererSetting(lookup, c.usableRenderNode);
    ASSERT_EQ(setting.has_value(), c.setsSwitch);
    if (setting) {
      EXPECT_EQ(asked, "WEBKIT_DISABLE_DMABUF_RENDERER");
      EXPECT_EQ(setting->name, "WEBKIT_DISABLE_DMABUF_RENDERER");
      EXPECT_EQ(setting->value, "1");
    }
  }
}

}  // namespace
}  // namespace korvalinde::gtk
