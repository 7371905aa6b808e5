// Start reading at onPermissionRequest.
#include "gtk/permissions.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <gtk/gtk.h>

#include "core/constants.hpp"
#include "gtk/web_view_window.hpp"

namespace korvalinde::gtk {
namespace {

// What a request asks for; nothing for the kinds WebKit answers itself
// (denied, as before) because WebView2 does not ask the user about them either.
Permissions askedBy(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {Permission::notifications};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {Permission::geolocation};
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return {};
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_display_device(media)) return {Permission::screen};
  Permissions asked;
  if (webkit_user_media_permission_is_for_video_device(media)) asked.push_back(Permission::camera);
  if (webkit_user_media_permission_is_for_audio_device(media)) asked.push_back(Permission::microphone);
  return asked;
}

// The site the user sees: the origin of the page in the window.
std::optional<std::string> siteOf(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return std::nullopt;
  const SecurityOriginPtr origin{webkit_security_origin_new_for_uri(uri)};
  g_autofree char* text = webkit_security_origin_to_string(origin.get());
  if (!text) return std::nullopt;
  return std::string{text};
}

void decide(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

// A question on screen; gone with its dialog, which is gone with its window.
struct Question {
  PagePermissions* permissions;
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<WebKitPermissionRequest> request;
  std::string origin;
  Permissions asked;
};

// Closing the dialog without a choice refuses this once and asks again next time.
void onResponse(GtkDialog* dialog, int response, gpointer data) {
  auto* question = static_cast<Question*>(data);
  const bool chosen = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
  const bool allowed = response == GTK_RESPONSE_ACCEPT;
  decide(question->request.get(), allowed);
  question->permissions->answered(question->view.get(), question->origin, question->asked,
                                  chosen ? std::optional{allowed} : std::nullopt);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

SecurityOriginList originList(const std::vector<std::string>& origins) {
  SecurityOriginList list;
  for (const std::string& origin : origins) {
    list.reset(g_list_prepend(list.release(), webkit_security_origin_new_for_uri(origin.c_str())));
  }
  return list;
}

// No file yet, or one the program cannot read: nothing was answered.
PermissionAnswers readAnswers(const std::string& file) {
  g_autofree char* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &text, &length, nullptr)) return {};
  return PermissionAnswers::parse({text, length});
}

// WebKit's own display shows the notification on the desktop; a click there
// (or WebKit's own click) should show the page that sent it.
void onNotificationClicked(WebKitNotification*, gpointer view) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) gtk_window_present(GTK_WINDOW(window));
}

gboolean onShowNotification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  g_signal_connect_object(notification, "clicked", G_CALLBACK(onNotificationClicked), view, G_CONNECT_DEFAULT);
  return FALSE;
}

}  // namespace

PagePermissions::PagePermissions(WebKitWebContext* context, const std::string& profileFolder, Asking asking)
    : asking_(std::move(asking)),
      file_((std::filesystem::path{profileFolder} / std::string{kPermissionFileName}).string()),
      answers_(readAnswers(file_)),
      initializeNotifications_(context, "initialize-notification-permissions", G_CALLBACK(onInitializeNotifications),
                               this) {}

void PagePermissions::watch(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), this);
  g_signal_connect(view, "show-notification", G_CALLBACK(onShowNotification), nullptr);
}

// The web process asks once for what was answered before, so a page's
// Notification.permission is right from its first script on.
void PagePermissions::onInitializeNotifications(WebKitWebContext* context, gpointer self) {
  const PermissionAnswers& answers = static_cast<PagePermissions*>(self)->answers_;
  const SecurityOriginList allowed = originList(answers.notificationOrigins(true));
  const SecurityOriginList denied = originList(answers.notificationOrigins(false));
  webkit_web_context_initialize_notification_permissions(context, allowed.get(), denied.get());
}

gboolean PagePermissions::onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
  const Permissions asked = askedBy(request);
  if (asked.empty()) return FALSE;
  const std::optional<std::string> site = siteOf(view);
  auto* permissions = static_cast<PagePermissions*>(self);
  if (!site) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (const std::optional<bool> known = permissions->answers_.answer(*site, asked)) {
    decide(request, *known);
    return TRUE;
  }
  permissions->ask(view, request, *site, asked);
  return TRUE;
}

// Not modal for the program: the page goes on while the user thinks, and
// other windows stay usable.
void PagePermissions::ask(WebKitWebView* view, WebKitPermissionRequest* request, const std::string& origin,
                          const Permissions& asked) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const std::string text = permissionQuestion(origin, asked);
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string{kProductName}.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), std::string{kPermissionDeny}.c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), std::string{kPermissionAllow}.c_str(), GTK_RESPONSE_ACCEPT);
  auto* question = new Question{this, GObjectPtr<WebKitWebView>{WEBKIT_WEB_VIEW(g_object_ref(view))},
                                GObjectPtr<WebKitPermissionRequest>{WEBKIT_PERMISSION_REQUEST(g_object_ref(request))},
                                origin, asked};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(onResponse), question,
      [](gpointer data, GClosure*) { delete static_cast<Question*>(data); }, G_CONNECT_DEFAULT);
  // Before it is drawn: its window may have to come forward first.
  asking_(view, true);
  gtk_widget_show_all(dialog);
}

// Written to a new file that then takes the old one's name, so a crash or
// a full disk leaves the old answers whole. Not written: asked again next time.
void PagePermissions::answered(WebKitWebView* view, const std::string& origin, const Permissions& asked,
                               std::optional<bool> allowed) {
  asking_(view, false);
  if (!allowed || !answers_.remember(origin, asked, *allowed)) return;
  const std::string text = answers_.text();
  g_file_set_contents(file_.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace korvalinde::gtk
