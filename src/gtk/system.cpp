#include "gtk/system.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include "core/constants.hpp"
#include "core/profile.hpp"
#include "gtk/owners.hpp"
#include "gtk/renderer.hpp"
#include "gtk/spelling.hpp"

extern char** environ;

namespace korvalinde::gtk {
namespace {

GtkMessageType messageType(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning:
      return GTK_MESSAGE_WARNING;
  }
  return GTK_MESSAGE_INFO;
}

std::optional<std::string> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string{name}.c_str());
  if (!value) return std::nullopt;
  return std::string{value};
}

// Where GPU render nodes appear: /dev/dri/renderD128 and up.
constexpr std::string_view kRenderNodeFolder = "/dev/dri";
constexpr std::string_view kRenderNodePrefix = "renderD";

// A GPU render node this process may draw with, as WebKit would open it.
bool hasUsableRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::string{kRenderNodeFolder}, error)) {
    if (!entry.path().filename().string().starts_with(kRenderNodePrefix)) continue;
    const int node = open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (node < 0) continue;
    close(node);
    return true;
  }
  return false;
}

}  // namespace

void chooseWebKitRenderer() {
  if (const auto setting = rendererSetting(environmentValue, hasUsableRenderNode())) {
    setenv(std::string{setting->name}.c_str(), std::string{setting->value}.c_str(), 0);
  }
}

// With the context menu off there are no suggestions: the underline is the point.
void checkSpelling(WebKitWebContext* context) {
  const std::vector<std::string> languages = spellingLanguages(environmentValue);
  std::vector<const char*> names;
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

std::string System::profileFolder() { return linuxProfileFolder(environmentValue); }

void System::createFolders(const std::string& path) {
  std::error_code ignored;  // the browser view copes, or start-up takes the no-view path
  std::filesystem::create_directories(path, ignored);
}

void System::showMessage(std::string_view text, std::string_view caption, MessageKind kind) {
  const std::string message{text};
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << message << '\n';
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(kind), GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string{caption}.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let the dialog leave the screen before whatever comes next.
  while (gtk_events_pending()) gtk_main_iteration();
}

// posix_spawn starts the child without copying this process (glibc clones
// with the memory shared until the exec), so the UI thread pauses for a
// millisecond, where a fork of the browser's process took tens of them. The
// child gets the standard descriptors only, no blocked or caught signals, and
// is reaped from the main loop, so no zombie is left and nothing waits for it.
void System::shellOpen(const std::string& address) {
  char program[] = "xdg-open";
  std::string argument = address;
  char* argv[] = {program, argument.data(), nullptr};

  SpawnFileActions actions;
  posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  SpawnAttributes attributes;
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(attributes.get(), &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(attributes.get(), &signals);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  // No opener: nothing to tell anyone.
  if (posix_spawnp(&child, program, actions.get(), attributes.get(), argv, environ) == 0) {
    g_child_watch_add(
        child, [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
  }
}

}  // namespace korvalinde::gtk
