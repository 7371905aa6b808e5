#pragma once

namespace korvalinde::gtk {

// Inside gtk_init, GTK connects to the desktop's accessibility bus: an X
// connection of its own and several synchronous D-Bus round trips, all
// before the first navigation can start WebKit's web process. Held back for
// gtk_init, the bridge is connected once the navigation is under way and
// before the window is shown, so assistive technology finds the program as
// before. A user's own NO_AT_BRIDGE stays as it is, and so does what it asks.
class AccessibilityBridge {
 public:
  // Before gtk_init.
  AccessibilityBridge();
  // Right after gtk_init, before any child process starts: the environment
  // as the user gave it, for WebKit's processes and everything they start.
  void gtkInitialised() const;
  // What gtk_init left out; once.
  void connect();

 private:
  bool held_;
};

}  // namespace korvalinde::gtk
