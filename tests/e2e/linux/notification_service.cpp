// A desktop notification service for the tests, on the session bus the test
// gives it: it records every notification as a JSON line in the file named
// by its argument, prints "ready" once it owns the service's name, and, for
// each line "click ID" on its input, reports that notification clicked.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

// GDBus checks each incoming call against this description before onCall runs. Notify's eight
// inputs arrive as one tuple, (susssasa{sv}i), which the format string in record must match type
// for type.
constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>)";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kName = "org.freedesktop.Notifications";

const char* logPath = nullptr;
GDBusConnection* bus = nullptr;
// Incremented before use, so the first notification gets 1; the notification specification rules
// out 0 as an ID.
guint32 lastId = 0;

std::string json(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += *c;
    } else if (static_cast<unsigned char>(*c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", *c);
      out += escaped;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

void record(GVariant* parameters, guint32 id) {
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  guint32 replaces = 0;
  GVariantIter* actions = nullptr;
  // "&s" lends pointers into parameters, so the strings need no freeing and live only as long as
  // it does. "as" allocates an iterator, freed below. The two nulls skip the hints and the
  // timeout.
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, nullptr,
                nullptr);
  std::string line = "{\"id\": " + std::to_string(id) + ", \"app\": " + json(app) + ", \"summary\": " + json(summary) +
                     ", \"body\": " + json(body) + ", \"actions\": [";
  const char* action = nullptr;
  bool first = true;
  // The array is flat, key and label in turn, and is logged that way: a key "default" labelled
  // "Open" gives ["default", "Open"].
  while (g_variant_iter_next(actions, "&s", &action)) {
    line += (first ? "" : ", ") + json(action);
    first = false;
  }
  g_variant_iter_free(actions);
  line += "]}\n";
  // Opened and closed for each record, so the line has left this process's buffer before onCall
  // answers Notify.
  if (FILE* log = std::fopen(logPath, "a")) {
    std::fputs(line.c_str(), log);
    std::fclose(log);
  }
}

// Each branch must answer exactly once: returning a value gives up the invocation, and a caller
// without an answer waits until its timeout.
void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
  const std::string name{method};
  if (name == "GetCapabilities") {
    const char* capabilities[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "Notify") {
    record(parameters, ++lastId);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", lastId));
  } else if (name == "CloseNotification") {
    // A null value sends the empty reply. No NotificationClosed signal follows.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    // Only GetServerInformation gets here, since GDBus itself refuses methods the interface
    // description lacks.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "recorder", "korvalinde", "1", "1.2"));
  }
}

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer) {
  char* line = nullptr;
  // End of input or a read error removes this watch only; the main loop goes on serving calls.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return G_SOURCE_REMOVE;
  guint32 id = 0;
  // "click 3" gives 3. Other lines are skipped, and the ID is not compared with those handed out.
  if (std::sscanf(line, "click %u", &id) == 1) {
    // No destination means a broadcast to every subscriber. The action key is "default" whatever
    // actions the notification offered. Emitting only queues the signal; the flush sends it before
    // the next line is read.
    g_dbus_connection_emit_signal(bus, nullptr, kPath, kName, "ActionInvoked", g_variant_new("(us)", id, "default"),
                                  nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

void onNameAcquired(GDBusConnection*, const char*, gpointer) {
  std::puts("ready");
  // Standard output to a pipe is fully buffered, so without the flush a waiting reader would not
  // see the line.
  std::fflush(stdout);
}

// Also called when the name already has an owner; the program then ends without having printed
// "ready".
void onNameLost(GDBusConnection*, const char*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  logPath = argv[1];
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 3;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  const GDBusInterfaceVTable vtable{onCall, nullptr, nullptr, {}};
  // Registered before the name is requested, so whoever sees the name owned can already call the
  // object.
  g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE, onNameAcquired, onNameLost, loop, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  // G_IO_HUP wakes onInput when the writer closes its end, so that it can remove itself.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onInput, nullptr);
  g_main_loop_run(loop);
  return 0;
}
