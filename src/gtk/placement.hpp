// Where the GTK windows go on the screen, by the core's placement rules.
#pragma once
#include <gtk/gtk.h>

namespace korvalinde::gtk {

// The size is kept within the work area everywhere; the position is set
// where the display lets a program place its window (X11), centred on the
// primary screen and inside its work area. On Wayland the compositor places it.
void placeMainWindow(GtkWindow* window, unsigned width, unsigned height, bool centre);

// A page's window at the size it asked for, as far as the work area allows.
void setPopupSize(GtkWindow* window, int width, int height);

// A page's window at the position it asked for (`asked`, WebKit's geometry
// of window.open), else over `opener` (null: left to the window manager),
// cascaded and inside the work area; where the display lets a program place
// its windows (X11), before it is shown.
void placePopup(GtkWindow* popup, GtkWindow* opener, const GdkRectangle& asked);

}  // namespace korvalinde::gtk
