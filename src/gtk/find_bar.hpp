// Find in the page: a bar below the page with a field, "N van M", the
// previous and next match and a close button, over WebKit's find
// controller. The keys that open it and step through it from the page are
// browser keys (browser_keys.cpp); inside the bar, Enter and F3 go to the
// next match, with Shift to the one before, and Esc closes it.
#pragma once
#include <deque>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gtk/owners.hpp"

namespace korvalinde::gtk {

class FindBar {
 public:
  // Hidden until opened; `view` outlives it.
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar of `view`'s window, if it has one.
  static FindBar* of(WebKitWebView* view);

  // To be packed into the window below the page; owned by it from then on.
  GtkWidget* widget() const { return bar_; }
  // Shown, with the field focused and its text selected, so typing replaces it.
  void open();
  // The next (or previous) match of the text in the field, the bar shown;
  // with no text, as open().
  void step(bool forward);
  // Hidden, the matches no longer marked, and the page has the keyboard again.
  void close();

 private:
  enum class Search { first, next, previous };

  static void onChanged(GtkSearchEntry*, gpointer self);
  static gboolean onEntryKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static void onFound(WebKitFindController*, guint matches, gpointer self);
  static void onNotFound(WebKitFindController*, gpointer self);
  static void onDestroyed(GtkWidget*, gpointer self);
  void search();
  void found(guint matches);
  void notFound();
  void showCount(const std::string& text, bool missed);

  WebKitWebView* view_;
  WebKitFindController* find_;  // the view's
  GtkWidget* bar_;              // null once GTK destroyed it with the window
  GtkWidget* entry_;
  GtkWidget* count_;
  std::string searched_;        // what the controller searches for; empty: nothing
  std::deque<Search> pending_;  // asked of the controller, in order; each gets one answer
  unsigned matches_ = 0;        // of searched_; above kFindMostMatches: more than it counts
  unsigned current_ = 0;        // which of them is selected, from 1
  SignalConnections signals_;
};

}  // namespace korvalinde::gtk
