#pragma once
#include <string_view>

namespace korvalinde {
// link_routing.js, embedded at build time.
extern const std::string_view kLinkRoutingScript;
// bridge.js, embedded at build time with the values it shares with the
// program; the bridge fills in the placeholders of each binding.
extern const std::string_view kBridgeScriptTemplate;
// offline_page.html, embedded at build time: the program's page for an
// application that cannot be reached. The product name, one sentence, and a
// button that goes to kRetryAddress; no scripts.
extern const std::string_view kOfflinePage;
}  // namespace korvalinde
