// The engine's questions as the program's own, in Dutch: a page's alert,
// confirm and prompt, the leave-page question (beforeunload) and a site's
// sign-in (HTTP authentication). WebKitGTK's own are in English and name
// the page by its whole address; these name the site by its host, take Esc
// as cancel in each, and say why a sign-in is asked again.
#pragma once
#include <map>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "gtk/owners.hpp"

namespace korvalinde::gtk {

// Hears of each question a window's page asks, so that whoever watches the
// page knows when it waits for the user (a page that waits for an answer is
// not hung). Each question shown is answered exactly once, also when it
// goes with its window.
class QuestionWatcher {
 public:
  virtual void questionShown() = 0;
  virtual void questionAnswered() = 0;

 protected:
  ~QuestionWatcher() = default;
};

class PageDialogs {
 public:
  struct Question;

  // Asks `view`'s questions from now on; `view` outlives this.
  explicit PageDialogs(WebKitWebView* view);
  // A question still open is withdrawn (cancelled), without a word to the watcher.
  ~PageDialogs();
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;

  // Null: nobody hears of the questions.
  void watch(QuestionWatcher* watcher) { watcher_ = watcher; }

  // Of a question's own: it went on screen, and it was answered or withdrawn.
  void shown(Question* question);
  void answered(Question* question);

 private:
  static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean onAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  void withdrawPageQuestions();

  QuestionWatcher* watcher_ = nullptr;
  std::vector<Question*> open_;                     // each owned by its dialog
  std::map<std::string, std::string> signInNames_;  // by site: the name last signed in with, for a retry
  SignalConnections signals_;
};

}  // namespace korvalinde::gtk
