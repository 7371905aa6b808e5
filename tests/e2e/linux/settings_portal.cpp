// The desktop's settings portal for the tests, on the session bus the test
// gives it: it owns org.freedesktop.portal.Desktop, answers
// org.freedesktop.appearance color-scheme with the number it was started
// with, prints "ready" once it owns the name, and for each line "set N" on
// its input takes N and says so with SettingChanged, as the portal does
// when the user switches GNOME's style.
//   settings_portal <scheme> [old]   old: a portal before version 2, with Read only
// Read wraps the value in one variant more than ReadOne, as the portal does.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GDBus checks each incoming call against this description before onCall runs: an undeclared
// method, or arguments of another type, get an error reply from GDBus itself, so onCall does not
// test for them.
constexpr const char* kCurrent = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>)";
// Without ReadOne here, GDBus answers that call with an unknown-method error and onCall never sees
// it; a client has to fall back to Read.
constexpr const char* kOld = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>)";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

GDBusConnection* bus = nullptr;
// Written by main and onInput, read by onCall; all of them run on the main thread, the callbacks
// from its main loop, so no lock is needed.
guint32 scheme = 0;
bool old = false;

void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "ReadAll") == 0) {
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_open(&all, G_VARIANT_TYPE("{sa{sv}}"));
    g_variant_builder_add(&all, "s", kAppearance);
    g_variant_builder_open(&all, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&all, "{sv}", kColorScheme, g_variant_new_uint32(scheme));
    g_variant_builder_close(&all);
    g_variant_builder_close(&all);
    // Passing the builder for the array type ends it and takes its contents, so it is neither
    // ended nor cleared here.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
    return;
  }
  const char* name_space = nullptr;
  const char* key = nullptr;
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  if (std::strcmp(name_space, kAppearance) != 0 || std::strcmp(key, kColorScheme) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  GVariant* value = g_variant_new_uint32(scheme);
  // The (v) below adds one variant by itself. With scheme 1, ReadOne returns a variant holding
  // uint32 1, and Read a variant holding a variant holding uint32 1.
  if (std::strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

GVariant* onProperty(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(old ? 1 : 2);
}

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer) {
  char* line = nullptr;
  // At the end of the input or on an error the watch goes away, since a closed input would wake it
  // again and again; the main loop runs on and still answers calls.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return G_SOURCE_REMOVE;
  unsigned value = 0;
  if (std::sscanf(line, "set %u", &value) == 1) {
    // Stored before the signal goes out, so a client that reads on receiving it gets the new
    // number. "set 2" makes scheme 2; a line that does not match changes nothing and sends
    // nothing.
    scheme = value;
    g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "SettingChanged",
                                  g_variant_new("(ssv)", kAppearance, kColorScheme, g_variant_new_uint32(scheme)),
                                  nullptr);
    // Emitting only queues the signal; this waits until it is written to the bus.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

void onNameAcquired(GDBusConnection*, const char*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

// Also runs when the name cannot be had at the start, as when another process holds it: the loop
// then ends without "ready" having been printed, and main returns 0.
void onNameLost(GDBusConnection*, const char*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  scheme = static_cast<guint32>(std::stoul(argv[1]));
  old = argc > 2 && std::strcmp(argv[2], "old") == 0;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 3;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(old ? kOld : kCurrent, nullptr);
  const GDBusInterfaceVTable vtable{onCall, onProperty, nullptr, {}};
  // The object is registered before the name is asked for, so a client that finds the name finds
  // the object too.
  g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, onNameAcquired,
                               onNameLost, loop, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onInput, nullptr);
  g_main_loop_run(loop);
  return 0;
}
