// The Linux program: the GTK window shell and Linux system services wired
// into the start-up sequence. Start reading at src/core/startup.cpp.
// The command line is not read, so arguments change nothing.
#include "core/startup.hpp"
#include "gtk/shell.hpp"
#include "gtk/system.hpp"

int main() {
  korvalinde::gtk::chooseWebKitRenderer();
  korvalinde::gtk::System system;
  korvalinde::PageOpener pages{system};
  korvalinde::gtk::Shell shell{pages};
  return korvalinde::startUp(shell, system, pages);
}
