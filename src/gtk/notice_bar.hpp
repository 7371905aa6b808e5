// A message across the top of a window, above its page, in GTK's own info
// bar: the question about a page that stopped answering, and what became
// of a download. It lives in the window's widget tree and goes with it.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <gtk/gtk.h>

namespace korvalinde::gtk {

class NoticeBar {
 public:
  struct Button {
    std::string_view label;
    int response;
  };

  // Hidden until shown; each button, and the close button if `closable`,
  // hands its response to `answered` (GTK_RESPONSE_CLOSE for the close button).
  NoticeBar(std::initializer_list<Button> buttons, bool closable, std::function<void(int)> answered);
  NoticeBar(const NoticeBar&) = delete;
  NoticeBar& operator=(const NoticeBar&) = delete;

  // To be packed into the window; owned by it from then on.
  GtkWidget* widget() const { return bar_; }
  void show(GtkMessageType type, const std::string& text);
  void hide();
  bool shown() const;

 private:
  static void onResponse(GtkInfoBar*, int response, gpointer self);

  std::function<void(int)> answered_;
  GtkWidget* bar_;
  GtkWidget* label_;
};

}  // namespace korvalinde::gtk
