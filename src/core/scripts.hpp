#pragma once
#include <string_view>

namespace korvalinde {
// link_routing.js, embedded at build time.
extern const std::string_view kLinkRoutingScript;
}  // namespace korvalinde
