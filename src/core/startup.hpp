#pragma once
#include "shell.hpp"

namespace korvalinde {

// The whole program: profile folder, window, binding, page script, the
// application, the message loop; or the missing-runtime message. Returns the
// exit status, 0 on both paths.
int startUp(WindowShell& shell, SystemServices& system);

// The window as the program wants it, for the given profile folder.
WindowOptions mainWindowOptions(std::string profileFolder);

}  // namespace korvalinde
