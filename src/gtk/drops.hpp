// What the user drops on a window's view from another program: a link or a
// file. WebKit shows what a page does not take in the view itself, and gives
// a page's drop event no files; both are mended here (the page's half of it
// is drops.js).
#pragma once
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/opener.hpp"
#include "gtk/owners.hpp"

namespace korvalinde::gtk {

class Drops {
 public:
  // Adds the page's half to `content`, the view's own content manager.
  Drops(WebKitWebView* view, WebKitUserContentManager* content);
  ~Drops();
  Drops(const Drops&) = delete;
  Drops& operator=(const Drops&) = delete;

  // True when the navigation asked for is the view's showing of what the
  // user dropped and is not to be: another origin's link, which goes to
  // `pages` instead (as from the window `from`), or a file. The application's pages are shown.
  bool keepsFromView(WebKitNavigationAction* action, PageOpener& pages, WindowId from);

 private:
  static gboolean onMotion(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self);
  static void onData(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint, gpointer self);
  static gboolean onDrop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self);
  static gboolean onPageMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self);
  static gboolean onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);
  static void onHandedOver(GObject* view, GAsyncResult* result, gpointer);
  void handOver();

  WebKitWebView* view_;
  GObjectPtr<GdkDragContext> drag_;     // the drag over the view, or the last one
  std::vector<std::string> addresses_;  // what it brings, as text/uri-list
  std::vector<std::string> files_;      // the local files among them, until the page has them
  bool dropped_ = false;                // it was let go over the view: WebKit may show it
  bool handingOver_ = false;            // the page's file input asks for files_ now
  SignalConnections signals_;
};

}  // namespace korvalinde::gtk
