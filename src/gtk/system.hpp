// System services of the Linux program: environment, folders, the message
// box and the desktop's opener (xdg-open).
#pragma once
#include <webkit2/webkit2.h>

#include "core/shell.hpp"

namespace korvalinde::gtk {

class System final : public SystemServices {
 public:
  std::string profileFolder() override;
  void createFolders(const std::string& path) override;
  // A GTK message dialog when there is a display, else standard error.
  void showMessage(std::string_view text, std::string_view caption, MessageKind kind) override;
  // Starts xdg-open with the address as its only argument, without a shell
  // and without waiting for it.
  void shellOpen(const std::string& address) override;
};

// Sets up the environment WebKitGTK reads once, at its start, for this
// machine (see rendererSetting). Call before GTK starts and while the program
// has one thread.
void chooseWebKitRenderer();

// Text fields in `context`'s views underline misspelt words, in the
// languages of spellingLanguages.
void checkSpelling(WebKitWebContext* context);

}  // namespace korvalinde::gtk
