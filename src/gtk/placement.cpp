/*
 * Turns GDK's monitor areas into plain rectangles, lets the core's functions work out the result
 * from them, and applies it as the window's default size. When no monitor is found, the requested
 * size is used unchanged.
 */
#include "gtk/placement.hpp"

#include <gdk/gdkx.h>

#include "core/placement.hpp"

namespace korvalinde::gtk {
namespace {

GdkMonitor* primaryMonitor(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Wayland has no primary monitor, so GDK gives null there and the first monitor stands in. With
  // no monitor at all the result is still null, which both callers check.
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

Rect rectOf(const GdkRectangle& area) { return {area.x, area.y, area.width, area.height}; }

}  // namespace

void placeMainWindow(GtkWindow* window, unsigned width, unsigned height, bool centre) {
  const Size wanted{static_cast<int>(width), static_cast<int>(height)};
  GdkMonitor* monitor = primaryMonitor(window);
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
  // Without centre the fitted size still applies; only the move is skipped.
  if (centre && GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) {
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

}  // namespace korvalinde::gtk
