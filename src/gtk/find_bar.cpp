// Start reading at FindBar::FindBar. WebKit's find controller says how
// many matches a search has but not which of them it selected: the bar
// counts that itself, from the first match a search selects, as 1.
#include "gtk/find_bar.hpp"

#include "core/constants.hpp"

namespace korvalinde::gtk {
namespace {

constexpr const char* kFindBarData = "korvalinde-find-bar";
// As browsers find: capitals or not, and round to the first match after the last.
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* button(std::string_view label, GCallback clicked, gpointer self) {
  GtkWidget* widget = gtk_button_new_with_label(std::string{label}.c_str());
  gtk_widget_set_focus_on_click(widget, FALSE);  // the field keeps the keyboard
  g_signal_connect_swapped(widget, "clicked", clicked, self);
  return widget;
}

std::string countText(unsigned current, unsigned matches) {
  std::string text = std::to_string(current);
  text += kFindMatchOf;
  if (matches > kFindMostMatches) {
    text += kFindMoreThan;
    text += std::to_string(kFindMostMatches);
  } else {
    text += std::to_string(matches);
  }
  return text;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      find_(webkit_web_view_get_find_controller(view)),
      bar_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6)),
      entry_(gtk_search_entry_new()),
      count_(gtk_label_new(nullptr)) {
  gtk_container_set_border_width(GTK_CONTAINER(bar_), 4);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), std::string{kFindPlaceholder}.c_str());
  // GTK names a search field "Search", in English, for screen readers.
  atk_object_set_name(gtk_widget_get_accessible(entry_), std::string{kFindPlaceholder}.c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 30);
  GtkWidget* previous = button(kFindPrevious, G_CALLBACK(+[](FindBar* bar) { bar->step(false); }), this);
  GtkWidget* next = button(kFindNext, G_CALLBACK(+[](FindBar* bar) { bar->step(true); }), this);
  GtkWidget* close = button(kFindClose, G_CALLBACK(+[](FindBar* bar) { bar->close(); }), this);
  for (GtkWidget* widget : {entry_, count_, previous, next}) gtk_box_pack_start(GTK_BOX(bar_), widget, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(bar_), close, FALSE, FALSE, 0);

  signals_.connect(entry_, "search-changed", G_CALLBACK(onChanged), this);
  // Before the field's own handler, which would take Enter and Esc.
  signals_.connect(entry_, "key-press-event", G_CALLBACK(onEntryKey), this);
  signals_.connect(find_, "found-text", G_CALLBACK(onFound), this);
  signals_.connect(find_, "failed-to-find-text", G_CALLBACK(onNotFound), this);
  signals_.connect(bar_, "destroy", G_CALLBACK(onDestroyed), this);
  g_object_set_data(G_OBJECT(view_), kFindBarData, this);
  // The window's show_all must not show it along with the rest.
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);
}

FindBar::~FindBar() {
  if (of(view_) == this) g_object_set_data(G_OBJECT(view_), kFindBarData, nullptr);
}

FindBar* FindBar::of(WebKitWebView* view) {
  return static_cast<FindBar*>(g_object_get_data(G_OBJECT(view), kFindBarData));
}

void FindBar::open() {
  if (!bar_) return;
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::step(bool forward) {
  if (!bar_) return;
  const std::string text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (text.empty()) {
    open();
    return;
  }
  gtk_widget_show(bar_);
  // Typed faster than the field reports a change: the new text first.
  if (text != searched_) {
    search();
    return;
  }
  pending_.push_back(forward ? Search::next : Search::previous);
  if (forward) {
    webkit_find_controller_search_next(find_);
  } else {
    webkit_find_controller_search_previous(find_);
  }
}

void FindBar::close() {
  if (!bar_) return;
  gtk_widget_hide(bar_);
  searched_.clear();
  webkit_find_controller_search_finish(find_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Each change of the text searches again: typing finds as one types.
void FindBar::onChanged(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->search(); }

void FindBar::search() {
  searched_ = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (searched_.empty()) {
    webkit_find_controller_search_finish(find_);
    showCount("", false);
    return;
  }
  pending_.push_back(Search::first);
  webkit_find_controller_search(find_, searched_.c_str(), kFindOptions, kFindMostMatches);
}

gboolean FindBar::onEntryKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_F3:
      bar->step(!shift);
      return TRUE;
    case GDK_KEY_Escape:
      bar->close();
      return TRUE;
    default:
      return FALSE;
  }
}

void FindBar::onFound(WebKitFindController*, guint matches, gpointer self) {
  static_cast<FindBar*>(self)->found(matches);
}

void FindBar::onNotFound(WebKitFindController*, gpointer self) { static_cast<FindBar*>(self)->notFound(); }

// A search counts its matches; a step to the next or previous one does not
// (WebKit says 0), and is counted here, round past either end.
void FindBar::found(guint matches) {
  const Search search = pending_.empty() ? Search::first : pending_.front();
  if (!pending_.empty()) pending_.pop_front();
  if (search == Search::first) {
    matches_ = matches > kFindMostMatches ? kFindMostMatches + 1 : matches;
    current_ = 1;
  } else if (matches_ > 0 && matches_ <= kFindMostMatches) {
    current_ = search == Search::next ? current_ % matches_ + 1 : (current_ + matches_ - 2) % matches_ + 1;
  } else if (search == Search::next) {
    ++current_;
  } else if (current_ > 1) {
    --current_;
  }
  if (!searched_.empty()) showCount(countText(current_, matches_), false);
}

void FindBar::notFound() {
  if (!pending_.empty()) pending_.pop_front();
  matches_ = 0;
  current_ = 0;
  if (!searched_.empty()) showCount(std::string{kFindNotFound}, true);
}

// A search that found nothing colours the field, as GTK's own search fields do.
void FindBar::showCount(const std::string& text, bool missed) {
  if (!bar_) return;
  gtk_label_set_text(GTK_LABEL(count_), text.c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(entry_);
  if (missed) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  } else {
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  }
}

void FindBar::onDestroyed(GtkWidget*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  bar->bar_ = nullptr;
  bar->entry_ = nullptr;
  bar->count_ = nullptr;
}

}  // namespace korvalinde::gtk
