#pragma once
#include <string_view>

namespace korvalinde {
// link_routing.js, embedded at build time.
extern const std::string_view kLinkRoutingScript;
// bridge.js, embedded at build time; the bridge fills in its placeholders.
extern const std::string_view kBridgeScriptTemplate;
// offline_page.html, embedded at build time; see offlinePage().
extern const std::string_view kOfflinePageMarkup;
}  // namespace korvalinde
