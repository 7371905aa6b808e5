// The Linux program: the GTK window shell and Linux system services wired
// into the start-up sequence. Start reading at src/core/startup.cpp.
// The command line is not read, so arguments change nothing.
#include "gtk_shell.hpp"
#include "linux_system.hpp"
#include "startup.hpp"

int main() {
  korvalinde::chooseWebKitRenderer();
  korvalinde::LinuxSystem system;
  korvalinde::PageOpener pages{system};
  korvalinde::GtkShell shell{pages};
  return korvalinde::startUp(shell, system, pages);
}
