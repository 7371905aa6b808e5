/*
 * Builds the missing-runtime text, with a compile-time check that the eight characters cut from
 * the link are its scheme.
 */
#include "core/constants.hpp"

namespace korvalinde {

namespace {
constexpr std::string_view kHttpsPrefix = "https://";
static_assert(kRuntimeDownloadLink.starts_with(kHttpsPrefix));
}  // namespace

std::string missingRuntimeMessage() {
  std::string message{kMissingRuntimeLead};
  message += kRuntimeDownloadLink.substr(kHttpsPrefix.size());
  message += kMissingRuntimeTail;
  return message;
}

}  // namespace korvalinde
