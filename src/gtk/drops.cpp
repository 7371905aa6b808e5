// Start reading at the constructor: what GTK tells of a drag over the view,
// before WebKit's own handlers hear of it, and the page's messages.
#include "gtk/drops.hpp"

#include <algorithm>
#include <string_view>

#include "core/origin.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde {
extern const std::string_view kDropsScript;  // drops.js, embedded at build time
}

namespace korvalinde::gtk {
namespace {

constexpr const char* kPageHandler = "korvalindeDrops";  // drops.js posts to it
constexpr const char* kViewKey = "korvalinde-drops";     // the view's Drops, for what outlives a call
constexpr const char* kHandOverScript = "window.korvalindeDrops()";

// The view a drag is over, or was let go over: one at a time on a desktop.
// WebKit gives a window a page opened its opener's content manager, so a
// page's message reaches the handler of the window that opened it, which
// cannot tell which page sent it; this view is the one the message is about.
Drops* dragged = nullptr;

// WebKit writes the address it loads in its own form: the same origin (lower
// case, no default port) is the same link; an address without one is compared whole.
bool isDropped(std::string_view address, const std::vector<std::string>& dropped) {
  const auto origin = originOf(address);
  return std::any_of(dropped.begin(), dropped.end(),
                     [&](const std::string& each) { return each == address || (origin && origin == originOf(each)); });
}

}  // namespace

Drops::Drops(WebKitWebView* view, WebKitUserContentManager* content) : view_(view) {
  addDocumentStartScript(content, std::string{kDropsScript}.c_str());
  signals_.connect(content, (std::string{"script-message-with-reply-received::"} + kPageHandler).c_str(),
                   G_CALLBACK(onPageMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kPageHandler, nullptr);
  // Connected before WebKit's own handlers, which see every signal after these.
  signals_.connect(view, "drag-motion", G_CALLBACK(onMotion), this);
  signals_.connect(view, "drag-data-received", G_CALLBACK(onData), this);
  signals_.connect(view, "drag-drop", G_CALLBACK(onDrop), this);
  signals_.connect(view, "run-file-chooser", G_CALLBACK(onFileChooser), this);
  g_object_set_data(G_OBJECT(view), kViewKey, this);
}

Drops::~Drops() {
  g_object_set_data(G_OBJECT(view_), kViewKey, nullptr);
  if (dragged == this) dragged = nullptr;
}

// A drag is new when GTK first moves it over the view; WebKit asks for its
// data in its own handler of this first motion.
gboolean Drops::onMotion(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self) {
  auto* drops = static_cast<Drops*>(self);
  dragged = drops;
  if (drag == drops->drag_.get()) return FALSE;
  drops->drag_.reset(GDK_DRAG_CONTEXT(g_object_ref(drag)));
  drops->addresses_.clear();
  drops->files_.clear();
  drops->dropped_ = drops->handingOver_ = false;
  return FALSE;
}

// File managers and browsers alike offer what they drag as text/uri-list.
void Drops::onData(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint, gpointer self) {
  auto* drops = static_cast<Drops*>(self);
  if (drag != drops->drag_.get()) return;
  g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  drops->addresses_.clear();
  drops->files_.clear();
  for (char** uri = uris; *uri; ++uri) {
    drops->addresses_.emplace_back(*uri);
    if (g_autofree char* path = g_filename_from_uri(*uri, nullptr, nullptr)) drops->files_.emplace_back(path);
  }
}

gboolean Drops::onDrop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self) {
  auto* drops = static_cast<Drops*>(self);
  dragged = drops;
  if (drag == drops->drag_.get()) drops->dropped_ = true;
  return FALSE;
}

// A page that does not take the drop has WebKit show the first address in
// the view, as its own navigation, at once after the drop.
bool Drops::keepsFromView(WebKitNavigationAction* action, PageOpener& pages, WindowId from) {
  if (!dropped_) return false;
  const char* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string address = requested ? requested : "";
  if (!isLocalFile(address) && !isDropped(address, addresses_)) return false;
  dropped_ = false;
  const DropRoute route = routeDrop(address);
  if (route == DropRoute::openExternally) pages.open(address, from);
  return route != DropRoute::show;
}

// drops.js asks whether the drag over the page holds files ("drag"), and
// says when the page took a drop of them ("drop"); about the view dragged over.
gboolean Drops::onPageMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  Drops* drops = dragged;
  if (!drops) return TRUE;
  g_autofree char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string_view message = text ? text : "";
  if (message == "drag") {
    GObjectPtr<JSCValue> answer{jsc_value_new_boolean(jsc_value_get_context(value), !drops->files_.empty())};
    webkit_script_message_reply_return_value(reply, answer.get());
  } else if (message == "drop") {
    drops->handOver();
  }
  return TRUE;  // unanswered: WebKit answers with undefined
}

// Once for each drop the user made, whatever the page posts: drops.js opens
// its file input, which only the user's gesture may, and a script the
// program runs carries one. That input's question comes back before the
// script's end (onFileChooser), in the order the web process sent them.
void Drops::handOver() {
  if (!dropped_ || files_.empty() || handingOver_) return;
  dropped_ = false;
  handingOver_ = true;
  webkit_web_view_evaluate_javascript(view_, kHandOverScript, -1, nullptr, nullptr, nullptr, onHandedOver, nullptr);
}

gboolean Drops::onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
  auto* drops = static_cast<Drops*>(self);
  if (!drops->handingOver_) return FALSE;  // the page's own: WebKit's dialog asks the user
  drops->handingOver_ = false;
  std::vector<const char*> paths;
  for (const std::string& file : drops->files_) paths.push_back(file.c_str());
  paths.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, paths.data());
  drops->files_.clear();
  return TRUE;
}

// The view outlives the call, its Drops perhaps not.
void Drops::onHandedOver(GObject* view, GAsyncResult* result, gpointer) {
  g_autoptr(GError) error = nullptr;
  GObjectPtr<JSCValue> ignored{webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)};
  if (auto* drops = static_cast<Drops*>(g_object_get_data(view, kViewKey))) drops->handingOver_ = false;
}

}  // namespace korvalinde::gtk
