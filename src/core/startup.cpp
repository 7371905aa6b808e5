// The program's start-up, written against the window shell and the system
// services so that every platform runs the same sequence.
#include "core/startup.hpp"

#include "core/constants.hpp"
#include "core/opener.hpp"
#include "core/scope_guard.hpp"
#include "core/scripts.hpp"

namespace korvalinde {
namespace {

// No browser view could be embedded: say what is missing, then open where to get it.
void reportMissingRuntime(SystemServices& system) {
  system.showMessage(missingRuntimeMessage(), kProductName, MessageKind::warning);
  openExternal(kRuntimeDownloadLink, system);
}

// The exit status when no session could be made. Only a missing engine is the
// user's to mend by installing it; another running process is not a failure.
int withoutSession(NoSession reason, SystemServices& system) {
  switch (reason) {
    case NoSession::noDisplay:
      return kNoDisplayStatus;
    case NoSession::alreadyRunning:
      return 0;
    case NoSession::engineMissing:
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

  const std::unique_ptr<Session> session = shell.create(mainWindowOptions(profile));
  if (!session) return withoutSession(shell.noSessionReason(), system);
  const ScopeGuard destroySession{[&session] { session->destroy(); }};

  // Binding one string function cannot fail in a way the program could mend.
  static_cast<void>(session->bind(kOpenExternalName,
                                  [&pages](const std::string& address, WindowId from) { pages.open(address, from); }));
  // After the binding and before the first navigation, so the first document has both.
  session->addScript(kLinkRoutingScript);
  session->navigate(kApplicationAddress);
  session->run();
  return 0;
}

}  // namespace korvalinde
