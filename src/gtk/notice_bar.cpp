/*
 * Wraps a GTK info bar that is built once, hidden, and then reused: showing it again replaces the
 * kind and text of the last message. A response is only passed on, so the bar stays up until
 * hide() is called.
 */
#include "gtk/notice_bar.hpp"

namespace korvalinde::gtk {

NoticeBar::NoticeBar(std::initializer_list<Button> buttons, bool closable, std::function<void(int)> answered)
    : answered_(std::move(answered)), bar_(gtk_info_bar_new()), label_(gtk_label_new(nullptr)) {
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  for (const Button& button : buttons) {
    gtk_info_bar_add_button(GTK_INFO_BAR(bar_), std::string{button.label}.c_str(), button.response);
  }
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), closable);
  g_signal_connect(bar_, "response", G_CALLBACK(onResponse), this);
  // The window's show_all must not show it along with the rest.
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  // Set last, because show_all skips a widget with this flag: the label and buttons are already
  // visible by then, so show() need only show the bar itself.
  gtk_widget_set_no_show_all(bar_, TRUE);
}

void NoticeBar::show(GtkMessageType type, const std::string& text) {
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), type);
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  gtk_widget_show(bar_);
}

void NoticeBar::hide() { gtk_widget_hide(bar_); }

bool NoticeBar::shown() const { return gtk_widget_get_visible(bar_); }

void NoticeBar::onResponse(GtkInfoBar*, int response, gpointer self) {
  static_cast<NoticeBar*>(self)->answered_(response);
}

}  // namespace korvalinde::gtk
