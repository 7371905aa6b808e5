/*
 * Reads monitor geometry through GDK, hands it to the core's placement functions as plain
 * rectangles, and applies their results to GTK windows. Sizes are set as default sizes, which take
 * effect when a window is first shown. A popup needs its size set before its position, since the
 * cascade reads that default size back.
 */
#include "gtk/placement.hpp"

#include <gdk/gdkx.h>

#include "core/placement.hpp"

namespace korvalinde::gtk {
namespace {

// Wayland names no primary monitor, so the first one stands in; null is left for a display without
// monitors.
GdkMonitor* primaryMonitor(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

Rect rectOf(const GdkRectangle& area) { return {area.x, area.y, area.width, area.height}; }

bool placeable(GtkWindow* window) { return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window))); }

}  // namespace

void placeMainWindow(GtkWindow* window, unsigned width, unsigned height, bool centre) {
  const Size wanted{static_cast<int>(width), static_cast<int>(height)};
  GdkMonitor* monitor = primaryMonitor(window);
  // With no work area to fit into, the wanted size is set unchanged and the position is left
  // alone.
  if (!monitor) {
    gtk_window_set_default_size(window, wanted.width, wanted.height);
    return;
  }
  GdkRectangle screen;
  GdkRectangle work;
  gdk_monitor_get_geometry(monitor, &screen);
  gdk_monitor_get_workarea(monitor, &work);
  const Rect placed = placedWindow(rectOf(screen), rectOf(work), wanted);
  gtk_window_set_default_size(window, placed.width, placed.height);
  if (centre && placeable(window)) {
    gtk_window_move(window, placed.x, placed.y);
  }
}

void setPopupSize(GtkWindow* window, int width, int height) {
  Size size{width, height};
  if (GdkMonitor* monitor = primaryMonitor(window)) {
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    size = fittedSize(size, rectOf(work));
  }
  gtk_window_set_default_size(window, size.width, size.height);
}

// WebKit reports no position as the screen's corner, or the work area's
// where it kept the window inside that: a page that asked for exactly that
// corner is cascaded too.
void placePopup(GtkWindow* popup, GtkWindow* opener, const GdkRectangle& asked) {
  if (!placeable(popup)) return;
  // Zeroed, so that without a monitor the second corner test below merely repeats the first.
  GdkRectangle work{};
  GdkWindow* openerWindow = opener ? gtk_widget_get_window(GTK_WIDGET(opener)) : nullptr;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(popup));
  GdkMonitor* monitor = openerWindow ? gdk_display_get_monitor_at_window(display, openerWindow) : nullptr;
  if (!monitor) monitor = primaryMonitor(popup);
  if (monitor) gdk_monitor_get_workarea(monitor, &work);
  // With a work area starting at 0,27, both 0,0 and 0,27 count as no position, while 0,100 is used
  // as given.
  const bool positioned = !(asked.x == 0 && asked.y == 0) && !(asked.x == work.x && asked.y == work.y);
  if (positioned) {
    gtk_window_move(popup, asked.x, asked.y);
    return;
  }
  // An opener that is not realized has no GDK window, and so no frame to cascade from.
  if (!openerWindow) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(openerWindow, &frame);
  Size size;
  gtk_window_get_default_size(popup, &size.width, &size.height);
  const Rect placed = cascadedWindow(rectOf(frame), size, rectOf(work));
  gtk_window_move(popup, placed.x, placed.y);
}

}  // namespace korvalinde::gtk
