// One process per profile. Two processes on one WebKit data folder lose each
// other's storage, so a second start hands over to the first: through the
// session bus, where the first brings its window forward, or, without a bus,
// by finding the profile's lock taken.
#pragma once
#include <string>

#include <gtk/gtk.h>

#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Call once GTK has a display. True when this process is the one for
  // `profileFolder`; false when another one is, which was then asked to
  // come forward or, where it could not be, named on standard error.
  bool claim(const std::string& profileFolder);

  // The registered application: its "activate" signal is a later start
  // asking for the window (and this one's own start, from run()).
  GtkApplication* application() const { return application_.get(); }

  // The main loop, as long as a window of the application is open or until
  // the application is told to quit.
  void run();

 private:
  void letGo();

  GObjectPtr<GtkApplication> application_;
  int lock_ = -1;  // held while the process uses the profile
};

// Gives a window, before it is shown, the application id as its class
// (X11) and app id (Wayland): the name of the desktop entry and of the
// catalogue entry, by which the desktop finds the window's icon and name and
// ends the launch feedback.
void nameAfterApplication(GtkWindow* window);

}  // namespace korvalinde::gtk
