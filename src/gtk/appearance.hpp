// Light or dark, as the desktop says. A GTK 3 program follows only its GTK
// theme by itself; the desktop's own choice (GNOME's "dark style") reaches
// programs through the settings portal's color-scheme. Where a portal
// answers, the windows ask for the theme's dark variant when it says dark,
// which also gives a dark title bar where the window manager draws one, and
// WebKit gives the pages prefers-color-scheme: dark from the same setting;
// both follow its changes while the program runs.
#pragma once
#include <gio/gio.h>

#include "gtk/owners.hpp"

namespace korvalinde::gtk {

class DesktopAppearance {
 public:
  // Asks the portal on `bus` (null: none; the GTK theme alone decides).
  explicit DesktopAppearance(GDBusConnection* bus);
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

 private:
  void read(const char* method);
  static void onRead(GObject* bus, GAsyncResult* result, gpointer self);
  static void onChanged(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> reading_{g_cancellable_new()};  // cancelled when this goes: no answer reaches it then
  guint subscription_ = 0;
  bool readOld_ = false;  // asked again with Read
};

}  // namespace korvalinde::gtk
