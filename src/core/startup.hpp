#pragma once
#include "core/opener.hpp"
#include "core/shell.hpp"

namespace korvalinde {

// The whole program: profile folder, window, binding, page script, the
// application, the message loop; or the missing-runtime message. Returns the
// exit status: 0, or kNoDisplayStatus when there was no display to open. What pages ask to open goes through `pages`,
// which the window shell may share for addresses its engine hands over.
int startUp(WindowShell& shell, SystemServices& system, PageOpener& pages);

// The window as the program wants it, for the given profile folder.
WindowOptions mainWindowOptions(std::string profileFolder);

}  // namespace korvalinde
