/*
 * Pairs what each constructor hooks up with a destructor that undoes only what still stands.
 */
#include "gtk/owners.hpp"

#include <gdk/gdkx.h>

namespace korvalinde::gtk {

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
    : instance_(G_OBJECT(instance)), id_(g_signal_connect(instance, signal, handler, data)) {
  g_object_add_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
}

SignalConnection::~SignalConnection() {
  if (!instance_) return;
  // Otherwise GLib would write null into this freed object once the instance is finalized.
  g_object_remove_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
  // A destroyed widget may live on without its handlers while a reference is held; disconnecting a
  // missing id logs a warning.
  if (g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
}

XErrorTrap::XErrorTrap(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return;
  gdk_x11_display_error_trap_push(display);
  display_ = display;
}

XErrorTrap::~XErrorTrap() {
  if (display_) gdk_x11_display_error_trap_pop_ignored(display_);
}

}  // namespace korvalinde::gtk
