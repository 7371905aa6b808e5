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

}  // namespace korvalinde::gtk
