#include "gtk/browser_keys.hpp"

#include <string_view>

#include <gtk/gtk.h>

#include "core/browser_keys.hpp"
#include "gtk/find_bar.hpp"
#include "gtk/owners.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {
namespace {

// WebKit takes Alt with an arrow key for scrolling even where nothing
// scrolls, so those keys never come back unused; the page says instead, once
// the key's events are over, whether one of its listeners took it. Listening
// first, in the capture phase, so the page cannot stop it from listening.
constexpr const char* kHistoryKeyHandler = "korvalindeHistoryKey";
constexpr const char* kHistoryKeySignal = "script-message-received::korvalindeHistoryKey";
constexpr const char* kHistoryKeyScript =
    "(function () {"
    " var handler = window.webkit.messageHandlers.korvalindeHistoryKey, later = setTimeout;"
    " var post = Function.prototype.call.bind(handler.postMessage, handler);"
    " addEventListener('keydown', function (event) {"
    "  if (!event.isTrusted || !event.altKey || event.ctrlKey || event.shiftKey || event.metaKey) return;"
    "  var step = { ArrowLeft: 'back', ArrowRight: 'forward' }[event.key];"
    "  if (step) later(function () { if (!event.defaultPrevented) post(step); }, 0);"
    " }, true);"
    "})();";

// GDK's mouse buttons 8 and 9: the side buttons browsers go back and forward with.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

BrowserKey browserKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return BrowserKey::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return BrowserKey::right;
    case GDK_KEY_F5:
      return BrowserKey::f5;
    case GDK_KEY_r:
    case GDK_KEY_R:
      return BrowserKey::r;
    case GDK_KEY_p:
    case GDK_KEY_P:
      return BrowserKey::p;
    case GDK_KEY_f:
    case GDK_KEY_F:
      return BrowserKey::f;
    case GDK_KEY_F3:
      return BrowserKey::f3;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return BrowserKey::plus;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      return BrowserKey::minus;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      return BrowserKey::zero;
    default:
      return BrowserKey::other;
  }
}

KeyModifiers modifiersOf(guint state) {
  return {(state & GDK_CONTROL_MASK) != 0, (state & GDK_SHIFT_MASK) != 0, (state & GDK_MOD1_MASK) != 0};
}

void zoom(WebKitWebView* view, int direction) {
  webkit_web_view_set_zoom_level(view, nextZoomLevel(webkit_web_view_get_zoom_level(view), direction));
}

// The print dialog runs a loop of its own: not from inside the key's handler.
gboolean printFromLoop(gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) {
    const GObjectPtr<WebKitPrintOperation> operation{webkit_print_operation_new(view)};
    webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(window));
  }
  return G_SOURCE_REMOVE;
}

void find(WebKitWebView* view, BrowserAction action) {
  FindBar* bar = FindBar::of(view);
  if (!bar) return;
  if (action == BrowserAction::find) {
    bar->open();
  } else {
    bar->step(action == BrowserAction::findNext);
  }
}

void perform(WebKitWebView* view, BrowserAction action) {
  switch (action) {
    case BrowserAction::back:
      webkit_web_view_go_back(view);
      break;
    case BrowserAction::forward:
      webkit_web_view_go_forward(view);
      break;
    case BrowserAction::reload:
      webkit_web_view_reload(view);
      break;
    case BrowserAction::reloadWithoutCache:
      webkit_web_view_reload_bypass_cache(view);
      break;
    case BrowserAction::zoomIn:
      zoom(view, 1);
      break;
    case BrowserAction::zoomOut:
      zoom(view, -1);
      break;
    case BrowserAction::zoomReset:
      webkit_web_view_set_zoom_level(view, 1.0);
      break;
    case BrowserAction::print:
      g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, printFromLoop, g_object_ref(view), g_object_unref);
      break;
    case BrowserAction::find:
    case BrowserAction::findNext:
    case BrowserAction::findPrevious:
      find(view, action);
      break;
    case BrowserAction::none:
      break;
  }
}

// Connected after WebKit's own handler, which hands every key to the page
// first and passes on only those the page did not take (no preventDefault).
gboolean onKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const BrowserAction action = browserKeyAction(browserKey(event->keyval), modifiersOf(event->state));
  if (action == BrowserAction::none) return FALSE;
  // The page tells about these (see kHistoryKeyScript); once is enough.
  if (action == BrowserAction::back || action == BrowserAction::forward) return TRUE;
  perform(WEBKIT_WEB_VIEW(widget), action);
  return TRUE;
}

gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  if (event->button == kBackButton) {
    perform(WEBKIT_WEB_VIEW(widget), BrowserAction::back);
    return TRUE;
  }
  if (event->button == kForwardButton) {
    perform(WEBKIT_WEB_VIEW(widget), BrowserAction::forward);
    return TRUE;
  }
  return FALSE;
}

// Up zooms in, as in browsers; a touchpad's smooth scrolling counts by its sign.
int wheelDirection(const GdkEventScroll* event) {
  if (event->direction == GDK_SCROLL_UP) return 1;
  if (event->direction == GDK_SCROLL_DOWN) return -1;
  if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0) return event->delta_y < 0 ? 1 : -1;
  return 0;
}

gboolean onScroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  if (!modifiersOf(event->state).control) return FALSE;
  const int direction = wheelDirection(event);
  if (direction != 0) zoom(WEBKIT_WEB_VIEW(widget), direction);
  return TRUE;
}

// Any document of the view may post, so only the two steps are taken from
// it; a page can go back and forward on its own anyway.
void onHistoryKey(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  g_autofree char* step = jsc_value_to_string(value);
  const std::string_view taken{step};
  if (taken == "back") perform(WEBKIT_WEB_VIEW(view), BrowserAction::back);
  if (taken == "forward") perform(WEBKIT_WEB_VIEW(view), BrowserAction::forward);
}

void listenForHistoryKeys(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect_object(content, kHistoryKeySignal, G_CALLBACK(onHistoryKey), view, G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler(content, kHistoryKeyHandler);
  addDocumentStartScript(content, kHistoryKeyScript);
}

}  // namespace

void addBrowserKeys(WebKitWebView* view) {
  listenForHistoryKeys(view);
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
  g_signal_connect_after(view, "scroll-event", G_CALLBACK(onScroll), nullptr);
}

}  // namespace korvalinde::gtk
