// Korvalinde.exe: the Windows shell and system services wired into start-up.
#include "core/startup.hpp"
#include "win32/com.hpp"
#include "win32/shell.hpp"
#include "win32/system.hpp"

int main() {
  korvalinde::win32::setApplicationId();
  // WebView2 needs a single-threaded apartment on the window's thread. Should
  // COM refuse, the environment is refused too and the user is told the
  // runtime is missing, which is as close to the cause as the program gets.
  const korvalinde::win32::ScopedComApartment apartment(COINIT_APARTMENTTHREADED);
  korvalinde::win32::System system;
  korvalinde::PageOpener pages{system};
  korvalinde::win32::Shell shell(pages);
  return korvalinde::startUp(shell, system, pages);
}
