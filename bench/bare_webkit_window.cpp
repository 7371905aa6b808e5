// The yardstick for the Linux program: the least a WebKitGTK program does to
// show one page in a window of Korvalinde's size, in whatever engine
// configuration the environment sets. Its one script message handler,
// "bare", answers each message by evaluating window.__bareAnswer(message),
// the least a bridge round trip can cost.
//
//     bare_webkit_window ADDRESS
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  g_autofree char* message = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
  g_autofree char* script = g_strdup_printf("window.__bareAnswer(%s)", message);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) return 2;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(onMessage), view);
  webkit_user_content_manager_register_script_message_handler(content, "bare");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
