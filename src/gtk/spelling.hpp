// The languages text fields check spelling in, on WebKitGTK (WebView2
// checks in the user's Windows languages by itself).
#pragma once
#include <string>
#include <vector>

#include "core/profile.hpp"

namespace korvalinde::gtk {

// The languages of the user's locale as gettext reads them (LANGUAGE's list,
// heeded unless the locale is C, then the first of LC_ALL, LC_MESSAGES and
// LANG), each as a dictionary name ("nl_BE", "en"), once each and in that
// order; then Dutch, the application's own language, unless one of them is
// already Dutch. A language without a dictionary is only not checked.
std::vector<std::string> spellingLanguages(const EnvironmentLookup& environment);

}  // namespace korvalinde::gtk
