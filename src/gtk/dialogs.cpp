// Start reading at PageDialogs::onScriptDialog and onAuthenticate: each
// puts the engine's question in a dialog of the program and hands the
// user's answer back to the engine, which waits for it meanwhile.
#include "gtk/dialogs.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "core/constants.hpp"
#include "core/origin.hpp"

namespace korvalinde::gtk {

// One question on screen. Its dialog owns it: gone with the dialog, which
// goes with its window. The engine gets one answer: the user's response,
// else a cancel when the dialog goes without one.
struct PageDialogs::Question {
  PageDialogs* dialogs;                       // null once they went first
  bool pageAsks;                              // a page's script waits for it (not a sign-in)
  std::function<void(int)> answer;            // to the engine; empty once given, or if the engine withdrew it
  std::optional<SignalConnection> withdrawn;  // the engine's own cancel of a sign-in
  GtkWidget* dialog = nullptr;

  void reply(int response) {
    if (!answer) return;
    std::function<void(int)> once;
    once.swap(answer);
    once(response);
  }
};

namespace {

using Question = PageDialogs::Question;

// The site as the user knows it: its host, with the port where it has one.
std::string siteName(const char* address) {
  const std::optional<std::string> origin = address ? originOf(address) : std::nullopt;
  if (!origin) return std::string{kThisPage};
  return origin->substr(origin->find("://") + 3);
}

GtkWindow* windowOf(WebKitWebView* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

// Modal for its own window alone: the page waits, the program's other windows do not.
GtkWidget* newDialog(GtkWindow* parent, const std::string& text, const std::string& detail) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.c_str());
  if (!detail.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string{kProductName}.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  if (parent) {
    if (!gtk_window_has_group(parent)) {
      const GObjectPtr<GtkWindowGroup> group{gtk_window_group_new()};
      gtk_window_group_add_window(group.get(), parent);
    }
    gtk_window_group_add_window(gtk_window_get_group(parent), GTK_WINDOW(dialog));
  }
  return dialog;
}

void addButton(GtkWidget* dialog, std::string_view label, int response) {
  gtk_dialog_add_button(GTK_DIALOG(dialog), std::string{label}.c_str(), response);
}

GtkWidget* addEntry(GtkGrid* fields, int row, std::string_view label) {
  GtkWidget* name = gtk_label_new(std::string{label}.c_str());
  gtk_label_set_xalign(GTK_LABEL(name), 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_widget_set_hexpand(entry, TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(name), entry);  // a screen reader names the field by it
  gtk_grid_attach(fields, name, 0, row, 1, 1);
  gtk_grid_attach(fields, entry, 1, row, 1, 1);
  return entry;
}

GtkWidget* addFields(GtkWidget* dialog) {
  GtkWidget* fields = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(fields), 6);
  gtk_grid_set_column_spacing(GTK_GRID(fields), 12);
  gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), fields, FALSE, FALSE, 0);
  return fields;
}

void onResponse(GtkDialog* dialog, int response, gpointer data) {
  static_cast<Question*>(data)->reply(response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Esc, the window's close button and the window going all end here: as a cancel.
void onDestroy(GtkWidget*, gpointer data) {
  auto* question = static_cast<Question*>(data);
  question->reply(GTK_RESPONSE_CANCEL);
  if (question->dialogs) question->dialogs->answered(question);
}

void show(PageDialogs& dialogs, Question* question, GtkWidget* dialog) {
  question->dialog = dialog;
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), question);
  g_signal_connect_data(
      dialog, "destroy", G_CALLBACK(onDestroy), question,
      [](gpointer data, GClosure*) { delete static_cast<Question*>(data); }, G_CONNECT_DEFAULT);
  dialogs.shown(question);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

using ScriptDialogRef = std::shared_ptr<WebKitScriptDialog>;

// What the page asked, in the dialog's words: the site names itself, the
// page's message follows. The leave-page question is the program's alone.
GtkWidget* scriptDialog(WebKitWebView* view, WebKitScriptDialog* asked, GtkWidget** entry) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(asked);
  GtkWindow* parent = windowOf(view);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    GtkWidget* dialog = newDialog(parent, std::string{kLeaveQuestion}, std::string{kLeaveDetail});
    addButton(dialog, kStayButton, GTK_RESPONSE_CANCEL);
    addButton(dialog, kLeaveButton, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return dialog;
  }
  const std::string site = siteName(webkit_web_view_get_uri(view));
  const std::string text = site + std::string{type == WEBKIT_SCRIPT_DIALOG_ALERT ? kPageSays : kPageAsks};
  GtkWidget* dialog = newDialog(parent, text, webkit_script_dialog_get_message(asked));
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT) addButton(dialog, kQuestionCancel, GTK_RESPONSE_CANCEL);
  addButton(dialog, kQuestionOk, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    *entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(*entry), webkit_script_dialog_prompt_get_default_text(asked));
    gtk_entry_set_activates_default(GTK_ENTRY(*entry), TRUE);
    gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), *entry, FALSE, FALSE,
                       0);
  }
  return dialog;
}

// The page's script waits until the dialog is closed; a prompt left
// without OK gives the page null, a confirm false.
std::function<void(int)> scriptAnswer(WebKitScriptDialog* asked, GtkWidget* entry) {
  const ScriptDialogRef dialog{webkit_script_dialog_ref(asked), webkit_script_dialog_unref};
  return [dialog, entry](int response) {
    const bool ok = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(dialog.get())) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog.get(), ok);
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        if (ok) webkit_script_dialog_prompt_set_text(dialog.get(), gtk_entry_get_text(GTK_ENTRY(entry)));
        break;
      case WEBKIT_SCRIPT_DIALOG_ALERT:
        break;
    }
    webkit_script_dialog_close(dialog.get());
  };
}

// The schemes a user signs in to with a name and a password; WebKit keeps
// the rest (certificates, server trust) to itself.
bool asksForPassword(WebKitAuthenticationRequest* request) {
  switch (webkit_authentication_request_get_scheme(request)) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
      return true;
    default:
      return false;
  }
}

std::string siteOf(WebKitAuthenticationRequest* request) {
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  const SecurityOriginPtr owned{origin};
  g_autofree char* address = origin ? webkit_security_origin_to_string(origin) : nullptr;
  return siteName(address);
}

struct SignInFields {
  GtkWidget* user;
  GtkWidget* password;
};

// Kept for this run of the program only: the profile holds no passwords.
// The name goes to `name`, for the question asked again after a wrong password.
std::function<void(int)> signInAnswer(WebKitAuthenticationRequest* asked, SignInFields fields, std::string* name) {
  const std::shared_ptr<WebKitAuthenticationRequest> request{WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(asked)),
                                                             [](WebKitAuthenticationRequest* r) { g_object_unref(r); }};
  return [request, fields, name](int response) {
    if (response != GTK_RESPONSE_OK) {
      webkit_authentication_request_cancel(request.get());
      return;
    }
    *name = gtk_entry_get_text(GTK_ENTRY(fields.user));
    WebKitCredential* credential = webkit_credential_new(gtk_entry_get_text(GTK_ENTRY(fields.user)),
                                                         gtk_entry_get_text(GTK_ENTRY(fields.password)),
                                                         WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request.get(), credential);
    webkit_credential_free(credential);
  };
}

// The engine cancelled the sign-in itself (the page went elsewhere): the
// dialog goes, and the engine hears nothing more.
void onSignInWithdrawn(WebKitAuthenticationRequest*, gpointer data) {
  auto* question = static_cast<Question*>(data);
  question->answer = nullptr;
  gtk_widget_destroy(question->dialog);
}

}  // namespace

PageDialogs::PageDialogs(WebKitWebView* view) {
  signals_.connect(view, "script-dialog", G_CALLBACK(onScriptDialog), this);
  signals_.connect(view, "authenticate", G_CALLBACK(onAuthenticate), this);
  signals_.connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
}

PageDialogs::~PageDialogs() {
  std::vector<Question*> open;
  open.swap(open_);
  for (Question* question : open) {
    question->dialogs = nullptr;
    gtk_widget_destroy(question->dialog);
  }
}

void PageDialogs::shown(Question* question) {
  open_.push_back(question);
  if (watcher_) watcher_->questionShown();
}

void PageDialogs::answered(Question* question) {
  open_.erase(std::remove(open_.begin(), open_.end(), question), open_.end());
  if (watcher_) watcher_->questionAnswered();
}

// Taken asynchronously, as WebKit allows: the dialog keeps the engine's
// question and closes it once the user answered.
gboolean PageDialogs::onScriptDialog(WebKitWebView* view, WebKitScriptDialog* asked, gpointer self) {
  auto* dialogs = static_cast<PageDialogs*>(self);
  GtkWidget* entry = nullptr;
  GtkWidget* dialog = scriptDialog(view, asked, &entry);
  show(*dialogs, new Question{dialogs, true, scriptAnswer(asked, entry), std::nullopt}, dialog);
  if (entry) gtk_widget_grab_focus(entry);
  return TRUE;
}

// A site's sign-in. Asked again after a wrong name or password, with a word
// of why and the name given. (The profile keeps no passwords, so WebKit
// proposes none.)
gboolean PageDialogs::onAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self) {
  if (!asksForPassword(request)) return FALSE;
  auto* dialogs = static_cast<PageDialogs*>(self);
  const bool retry = webkit_authentication_request_is_retry(request);
  const std::string site = siteOf(request);
  GtkWidget* dialog =
      newDialog(windowOf(view), std::string{kSignInLead} + site, std::string{retry ? kSignInRetry : ""});
  GtkWidget* grid = addFields(dialog);
  const SignInFields fields{addEntry(GTK_GRID(grid), 0, kSignInUser), addEntry(GTK_GRID(grid), 1, kSignInPassword)};
  gtk_entry_set_visibility(GTK_ENTRY(fields.password), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(fields.password), GTK_INPUT_PURPOSE_PASSWORD);
  std::string& name = dialogs->signInNames_[site];
  if (retry) gtk_entry_set_text(GTK_ENTRY(fields.user), name.c_str());
  addButton(dialog, kQuestionCancel, GTK_RESPONSE_CANCEL);
  addButton(dialog, kSignInButton, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  auto* question = new Question{dialogs, false, signInAnswer(request, fields, &name), std::nullopt};
  question->withdrawn.emplace(request, "cancelled", G_CALLBACK(onSignInWithdrawn), question);
  show(*dialogs, question, dialog);
  gtk_widget_grab_focus(*gtk_entry_get_text(GTK_ENTRY(fields.user)) ? fields.password : fields.user);
  return TRUE;
}

// The page that asked is gone with its process: its questions have no one to answer.
void PageDialogs::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<PageDialogs*>(self)->withdrawPageQuestions();
}

void PageDialogs::withdrawPageQuestions() {
  std::vector<Question*> asked;
  std::copy_if(open_.begin(), open_.end(), std::back_inserter(asked), [](Question* q) { return q->pageAsks; });
  for (Question* question : asked) gtk_widget_destroy(question->dialog);
}

}  // namespace korvalinde::gtk
