// What start-up needs from the platform: a window shell that owns the window
// and its browser view, and a few system services. Each platform implements
// both; the tests use recording fakes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvalinde {

// Filled by start-up in this order.
// Every window has its developer tools and the engine's default context menu
// switched off; that is the shells' own rule, not an option.
struct WindowOptions {
  std::string userDataFolder;  // the browser profile
  bool keepFocus = false;      // move keyboard focus into the view on activation
  std::string title;
  unsigned width = 0;  // outer size in pixels
  unsigned height = 0;
  bool centre = false;  // on the primary screen
};

// Which of the program's windows something came from, as its shell tells
// them apart: only ever compared, never followed.
enum class WindowId : std::uintptr_t {};
// The id of the window the shell keeps as `object` (its window or browser).
inline WindowId windowIdOf(const void* object) { return WindowId{reinterpret_cast<std::uintptr_t>(object)}; }

// A native function bound for the page: one string argument, no result; it
// is told which window's page called it.
using StringFunction = std::function<void(const std::string& argument, WindowId from)>;

// The program's windows, each with its browser view, and the main loop they
// run in: what start-up holds. Every operation runs on the main thread.
class Session {
 public:
  virtual ~Session() = default;
  // Defines a global function `name` in every document created from now on.
  // Its calls run `function` from the message loop and settle the page's promise.
  virtual bool bind(std::string_view name, StringFunction function) = 0;
  // Runs `script` in every document created from now on, before the page's own.
  virtual void addScript(std::string_view script) = 0;
  virtual void navigate(std::string_view address) = 0;
  // Processes window messages until the main window has been closed and destroyed.
  virtual void run() = 0;
  // Closes every window; no effect once they are gone.
  virtual void destroy() = 0;
};

// Why the window shell made no session.
enum class NoSession {
  engineMissing,   // the browser engine cannot be embedded (Windows: no WebView2 Runtime)
  noDisplay,       // no display could be opened; the shell has said so on standard error
  alreadyRunning,  // another process of the program has this profile and was told to come forward
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;
  // Makes the window (shown by the first navigate() or run() at the latest)
  // and embeds the browser view; nothing when it cannot, see noSessionReason().
  virtual std::unique_ptr<Session> create(const WindowOptions& options) = 0;
  // After create() gave nothing: why.
  virtual NoSession noSessionReason() const { return NoSession::engineMissing; }
};

// What a message to the user is, for its icon.
enum class MessageKind { warning };

class SystemServices {
 public:
  virtual ~SystemServices() = default;
  // The browser profile folder, from the environment and the platform's rules.
  virtual std::string profileFolder() = 0;
  // Creates a folder with its missing parents; a failure is ignored.
  virtual void createFolders(const std::string& path) = 0;
  // Shows a message to the user and returns once it is dismissed.
  virtual void showMessage(std::string_view text, std::string_view caption, MessageKind kind) = 0;
  // Asks the desktop to open an address that externalAddress() accepted; no waiting.
  virtual void shellOpen(const std::string& address) = 0;
};

}  // namespace korvalinde
