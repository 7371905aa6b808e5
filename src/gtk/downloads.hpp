// Downloads land in the user's download folder (else the home folder) and
// never cost the user a file: each is written under a temporary name of its
// own and only renamed, to a name nobody has, once complete. WebKit would
// refuse a taken name, and then remove the file that had it. The user is
// told when a download is done or failed, in the window the owner chose
// when it started. One still running when the program ends leaves no file.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gtk/owners.hpp"

namespace korvalinde::gtk {

class Downloads {
 public:
  // A download of `view` (null when no view started it) has started: the
  // view whose window is to be told about it (null: the main window's).
  using Started = std::function<WebKitWebView*(WebKitWebView* view)>;
  // Shows the user a message about a download in `view`'s window (null, or
  // a view gone meanwhile: the main window).
  using Tell = std::function<void(WebKitWebView* view, GtkMessageType type, const std::string& text)>;

  // `context` is the profile's.
  Downloads(WebKitWebContext* context, Started started, Tell tell);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Downloads have started that have not yet ended (done, failed or stopped).
  bool running() const { return !running_.empty(); }

 private:
  struct Download;
  static void onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean onDecideDestination(WebKitDownload* download, char* suggested, gpointer data);
  static void onFailed(WebKitDownload*, GError* error, gpointer data);
  static void onFinished(WebKitDownload* download, gpointer data);

  Started started_;
  Tell tell_;
  std::vector<GObjectPtr<WebKitDownload>> running_;  // started and not yet finished
  SignalConnection downloadStarted_;
};

}  // namespace korvalinde::gtk
