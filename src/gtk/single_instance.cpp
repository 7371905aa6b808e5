#include "gtk/single_instance.hpp"

#include <filesystem>
#include <iostream>

#include <gdk/gdkwayland.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/constants.hpp"

namespace korvalinde::gtk {
namespace {

// In the profile folder, held by the process using the profile.
constexpr std::string_view kProfileLockName = "korvalinde.lock";

// The lock is the kernel's: it goes with the process however that ends, so a
// crash never leaves the profile locked.
int lockProfile(const std::string& profileFolder) {
  const std::string path = (std::filesystem::path{profileFolder} / std::string{kProfileLockName}).string();
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A folder the program cannot write to fails WebKit's storage too; that is
  // no second process, so it does not keep this one out.
  if (file < 0) return -2;
  if (flock(file, LOCK_EX | LOCK_NB) == 0) return file;
  close(file);
  return -1;
}

void onMapped(GtkWidget* widget, gpointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (GDK_IS_WAYLAND_WINDOW(window)) gdk_wayland_window_set_application_id(window, std::string{kApplicationId}.c_str());
}

}  // namespace

void nameAfterApplication(GtkWindow* window) {
  const std::string id{kApplicationId};
  // Deprecated for applications that leave it to GTK, which takes the
  // program's name; this program's short name is its accessible name.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(window, id.c_str(), id.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  // GTK gives the Wayland surface its role, with the program name as app id, when
  // it maps the window; the id follows at once.
  g_signal_connect_after(window, "map", G_CALLBACK(onMapped), nullptr);
}

SingleInstance::~SingleInstance() {
  if (lock_ >= 0) close(lock_);
}

bool SingleInstance::claim(const std::string& profileFolder) {
  const std::string id{kApplicationId};
  application_.reset(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  // Without a session bus GLib registers the application as the only one,
  // and the lock below decides; why it failed is of no use.
  GApplication* application = G_APPLICATION(application_.get());
  g_application_register(application, nullptr, nullptr);
  if (g_application_get_is_remote(application)) {
    // Asks the first process to activate, with this start's startup id or
    // activation token, so the desktop lets its window take the focus.
    letGo();
    return false;
  }
  lock_ = lockProfile(profileFolder);
  if (lock_ != -1) return true;
  std::cerr << kProfileInUseText << profileFolder << '\n';
  letGo();
  return false;
}

void SingleInstance::run() { g_application_run(G_APPLICATION(application_.get()), 0, nullptr); }

// Held by no window, the application's run activates (the first process,
// when this one is not it) and leaves the session bus at once, as GLib wants
// before the application is released.
void SingleInstance::letGo() { run(); }

}  // namespace korvalinde::gtk
