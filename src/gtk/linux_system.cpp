#include "linux_system.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <gtk/gtk.h>

#include "constants.hpp"
#include "profile.hpp"
#include "renderer.hpp"

namespace korvalinde {
namespace {

// The icon part of a Windows message-box style (MB_ICONxxx), as GTK's kind.
GtkMessageType messageType(unsigned style) {
  switch (style & 0xF0u) {
    case 0x10:
      return GTK_MESSAGE_ERROR;
    case 0x20:
      return GTK_MESSAGE_QUESTION;
    case 0x30:
      return GTK_MESSAGE_WARNING;
    default:
      return GTK_MESSAGE_INFO;
  }
}

std::optional<std::string> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string{name}.c_str());
  if (!value) return std::nullopt;
  return std::string{value};
}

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

std::string LinuxSystem::profileFolder() { return linuxProfileFolder(environmentValue); }

void LinuxSystem::createFolders(const std::string& path) {
  std::error_code ignored;  // the browser view copes, or start-up takes the no-view path
  std::filesystem::create_directories(path, ignored);
}

void LinuxSystem::showMessage(std::string_view text, std::string_view caption, unsigned style) {
  const std::string message{text};
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << message << '\n';
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(style), GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string{caption}.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let the dialog leave the screen before whatever comes next.
  while (gtk_events_pending()) gtk_main_iteration();
}

void LinuxSystem::shellOpen(const std::string& address) {
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib forks twice and reaps the
  // intermediate child, so no zombie is left and nothing waits for xdg-open.
  char program[] = "xdg-open";
  std::string argument = address;
  char* argv[] = {program, argument.data(), nullptr};
  g_autoptr(GError) ignored = nullptr;  // no opener: nothing to tell anyone
  g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &ignored);
}

}  // namespace korvalinde
