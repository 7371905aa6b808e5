// The browser keys on a GTK web view (see browser_keys.hpp): the keys a page
// left alone, the mouse's back and forward buttons, and Ctrl with the wheel.
#pragma once
#include <webkit2/webkit2.h>

namespace korvalinde::gtk {

void addBrowserKeys(WebKitWebView* view);

}  // namespace korvalinde::gtk
