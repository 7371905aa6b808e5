// Which of WebKitGTK's renderers the Linux program starts with.
#pragma once
#include <optional>
#include <string_view>

#include "core/profile.hpp"

namespace korvalinde::gtk {

struct EnvironmentSetting {
  std::string_view name;
  std::string_view value;
};

// WebKitGTK draws pages through DMA-BUF buffers by default. Without a GPU
// render node that path runs on software GL: a quarter of the start-up time
// and about 95 MiB more memory than WebKit's own renderer without it. So
// without a usable render node the program asks for the cheaper path; with
// one it keeps the fast path, and a choice the user made in the environment
// always stands.
std::optional<EnvironmentSetting> rendererSetting(const EnvironmentLookup& environment, bool usableRenderNode);

}  // namespace korvalinde::gtk
