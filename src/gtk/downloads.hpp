// Downloads land in the user's download folder (else the home folder) and
// never cost the user a file: each is written under a temporary name of its
// own and only renamed, to a name nobody has, once complete. WebKit would
// refuse a taken name, and then remove the file that had it. The user is
// told when a download is done or failed.
#pragma once
#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gtk/owners.hpp"

namespace korvalinde::gtk {

class Downloads {
 public:
  // `tell` shows the user a message about the download of `view` (null when
  // no view started it).
  using Tell = std::function<void(WebKitWebView* view, GtkMessageType type, const std::string& text)>;

  // `context` is the profile's.
  Downloads(WebKitWebContext* context, Tell tell);
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

 private:
  struct Download;
  static void onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean onDecideDestination(WebKitDownload* download, char* suggested, gpointer data);
  static void onFailed(WebKitDownload*, GError* error, gpointer data);
  static void onFinished(WebKitDownload* download, gpointer data);

  Tell tell_;
  SignalConnection started_;
};

}  // namespace korvalinde::gtk
