// Another program's drag source for the drop tests, as a file manager or a
// browser offers what the user drags: one address as text/uri-list, with
// every action. A small window at the top left of the screen, which the test
// drags from with the mouse; prints "ready" once it is on screen and "end"
// when the drag is over, and then ends.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

void say(const char* word) {
  std::puts(word);
  std::fflush(stdout);
}

void giveData(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer address) {
  char* uris[] = {static_cast<char*>(address), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

gboolean mapped(GtkWidget*, GdkEvent*, gpointer) {
  say("ready");
  return FALSE;
}

void dragEnded(GtkWidget*, GdkDragContext*, gpointer) {
  say("end");
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv) || argc != 2) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 60);
  GtkWidget* handle = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(handle), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), handle);
  GtkTargetEntry target{const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &target, 1,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(handle, "drag-data-get", G_CALLBACK(giveData), argv[1]);
  g_signal_connect(handle, "drag-end", G_CALLBACK(dragEnded), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(mapped), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
