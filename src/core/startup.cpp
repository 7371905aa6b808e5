// The program's start-up, written against the window shell and the system
// services so that every platform runs the same sequence.
#include "core/startup.hpp"

#include "core/constants.hpp"
#include "core/opener.hpp"
#include "core/scope_guard.hpp"
#include "core/scripts.hpp"

namespace korvalinde {
namespace {

// The view could not be embedded: say what is missing, then open where to get it.
void reportMissingRuntime(SystemServices& system) {
  system.showMessage(missingRuntimeMessage(), kProductName, MessageKind::warning);
  openExternal(kRuntimeDownloadLink, system);
}

// The exit status when no view could be made. Only a missing engine is the
// user's to mend by installing it; another running process is not a failure.
int withoutView(NoView reason, SystemServices& system) {
  switch (reason) {
    case NoView::noDisplay:
      return kNoDisplayStatus;
    case NoView::alreadyRunning:
      return 0;
    case NoView::engineMissing:
      break;
  }
  reportMissingRuntime(system);
  return 0;
}

}  // namespace

WindowOptions mainWindowOptions(std::string profileFolder) {
  WindowOptions options;
  options.userDataFolder = std::move(profileFolder);
  options.keepFocus = true;
  options.title = kProductName;
  options.width = kWindowWidth;
  options.height = kWindowHeight;
  options.centre = true;
  return options;
}

int startUp(WindowShell& shell, SystemServices& system, PageOpener& pages) {
  const std::string profile = system.profileFolder();
  system.createFolders(profile);

  const std::unique_ptr<View> view = shell.create(mainWindowOptions(profile));
  if (!view) return withoutView(shell.noViewReason(), system);
  const ScopeGuard destroyView{[&view] { view->destroy(); }};

  // Binding one string function cannot fail in a way the program could mend.
  static_cast<void>(view->bind(kOpenExternalName, [&pages](const std::string& address) { pages.open(address); }));
  // After the binding and before the first navigation, so the first document has both.
  view->addScript(kLinkRoutingScript);
  view->navigate(kApplicationAddress);
  view->run();
  return 0;
}

}  // namespace korvalinde
