// Start reading at the DesktopAppearance constructor: the portal's answer,
// then its changes, each applied by followScheme.
#include "gtk/appearance.hpp"

#include <cstring>

#include <gtk/gtk.h>

namespace korvalinde::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// color-scheme: 0 no preference, 1 dark, 2 light.
constexpr guint32 kDark = 1;

// ReadOne's value, or Read's (the older portals' only way), which wraps it once more.
void followScheme(GVariant* value) {
  g_autoptr(GVariant) inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) return;  // not a scheme: the theme stays as it is
  const gboolean dark = g_variant_get_uint32(inner) == kDark;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace

DesktopAppearance::DesktopAppearance(GDBusConnection* bus)
    : bus_(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr) {
  if (!bus_) return;
  // Subscribed before asking, so that no change falls between the two.
  subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), kPortal, kSettings, "SettingChanged", kPortalPath,
                                                     kAppearance, G_DBUS_SIGNAL_FLAGS_NONE, onChanged, this, nullptr);
  // Asked without waiting: the windows come up as the theme has them, and
  // change with the answer, in time for the page's first drawing as a rule.
  read("ReadOne");
}

DesktopAppearance::~DesktopAppearance() {
  g_cancellable_cancel(reading_.get());
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopAppearance::read(const char* method) {
  g_dbus_connection_call(bus_.get(), kPortal, kPortalPath, kSettings, method,
                         g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, reading_.get(), onRead, this);
}

// Before version 2 of the portal there is only Read; no portal, or one that
// knows no such setting, leaves the theme as it is.
void DesktopAppearance::onRead(GObject* bus, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) {
    g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
    followScheme(value);
    return;
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // `self` is gone
  auto* appearance = static_cast<DesktopAppearance*>(self);
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) && !appearance->readOld_) {
    appearance->readOld_ = true;
    appearance->read("Read");
  }
}

void DesktopAppearance::onChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                  GVariant* parameters, gpointer) {
  const char* name_space = nullptr;
  const char* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (std::strcmp(name_space, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0) followScheme(value);
}

}  // namespace korvalinde::gtk
