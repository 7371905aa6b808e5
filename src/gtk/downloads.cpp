// Start reading at onDecideDestination: the name, the temporary file, then
// what happens when WebKit is done.
#include "gtk/downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "core/constants.hpp"
#include "core/download_name.hpp"

namespace korvalinde::gtk {
namespace {

// Where a download's state hangs on it.
constexpr const char* kStateKey = "korvalinde-download";

std::string downloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

std::string inFolder(const std::string& folder, const std::string& name) {
  g_autofree char* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  return path;
}

// Made here, empty, so that no other download or program takes the name
// meanwhile; nothing when no free temporary name could be made.
std::optional<std::string> reserve(const std::string& folder, const std::string& name) {
  const std::string part = name + std::string{kDownloadPartSuffix};
  for (unsigned number = 0; number <= kMaxDownloadNumber; ++number) {
    const std::string path = inFolder(folder, numberedName(part, number));
    const int file = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file >= 0) {
      close(file);
      return path;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Renames `from` to `to` unless `to` exists: false with errno EEXIST then.
// A hard link where the file system has them, else the kernel's rename
// that refuses to replace.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    g_unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Moves `from` to the first free name of `name` in `folder`, never over an
// existing file; nothing when it could not be moved (it stays where it is).
std::optional<std::string> settle(const std::string& from, const std::string& folder, const std::string& name) {
  for (unsigned number = 0; number <= kMaxDownloadNumber; ++number) {
    const std::string candidate = numberedName(name, number);
    if (renameWithoutReplacing(from, inFolder(folder, candidate))) return candidate;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// What one download needs until it ends; deleted with the download.
struct Downloads::Download {
  explicit Download(Downloads* downloads) : owner(downloads) {}
  Downloads* owner;
  std::string folder;
  std::string name;  // the name it is to have
  std::string part;  // where WebKit writes it
  bool failed = false;
  WeakRef<WebKitWebView> told;  // the view whose window hears of it
};

Downloads::Downloads(WebKitWebContext* context, Started started, Tell tell)
    : started_(std::move(started)),
      tell_(std::move(tell)),
      downloadStarted_(context, "download-started", G_CALLBACK(onStarted), this) {}

// The program ends: WebKit may stop a download it still runs only later, or
// not at all, so its handlers, which would reach this, go first, and the
// temporary file with them.
Downloads::~Downloads() {
  for (const GObjectPtr<WebKitDownload>& download : running_) {
    auto* state = static_cast<Download*>(g_object_get_data(G_OBJECT(download.get()), kStateKey));
    g_signal_handlers_disconnect_by_data(download.get(), state);
    if (state && !state->part.empty()) g_unlink(state->part.c_str());
    webkit_download_cancel(download.get());
  }
}

// WebKit has given the download the view it came from by now.
void Downloads::onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* downloads = static_cast<Downloads*>(self);
  auto* state = new Download{downloads};
  downloads->running_.emplace_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
  g_object_set_data_full(G_OBJECT(download), kStateKey, state,
                         [](gpointer data) { delete static_cast<Download*>(data); });
  state->told.reset(downloads->started_(webkit_download_get_web_view(download)));
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), state);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), state);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), state);
}

gboolean Downloads::onDecideDestination(WebKitDownload* download, char* suggested, gpointer data) {
  auto* state = static_cast<Download*>(data);
  state->folder = downloadFolder();
  state->name = downloadFileName(suggested ? suggested : "");
  const std::optional<std::string> part = reserve(state->folder, state->name);
  if (!part) {
    // No file of ours to write to: the download fails rather than land anywhere else.
    state->failed = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  state->part = *part;
  g_autofree char* uri = g_filename_to_uri(part->c_str(), nullptr, nullptr);
  // The file is the one just reserved for it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void Downloads::onFailed(WebKitDownload*, GError*, gpointer data) { static_cast<Download*>(data)->failed = true; }

// After "failed" too, also for a download stopped (cancelled): each ends
// here once. Only the download's own temporary file is ever removed.
void Downloads::onFinished(WebKitDownload* download, gpointer data) {
  auto* state = static_cast<Download*>(data);
  // The signal holds the download meanwhile.
  std::erase_if(state->owner->running_,
                [download](const GObjectPtr<WebKitDownload>& running) { return running.get() == download; });
  const GObjectPtr<WebKitWebView> told = state->told.get();
  WebKitWebView* view = told.get();
  if (state->failed || state->part.empty()) {
    if (!state->part.empty()) g_unlink(state->part.c_str());
    state->owner->tell_(view, GTK_MESSAGE_ERROR,
                        std::string{kDownloadFailedTitle} + ": " + state->name + std::string{kDownloadFailedText});
    return;
  }
  // Complete, whatever its name: if it cannot be renamed it keeps the temporary one.
  const std::optional<std::string> saved = settle(state->part, state->folder, state->name);
  g_autofree char* part = g_path_get_basename(state->part.c_str());
  state->owner->tell_(view, GTK_MESSAGE_INFO, std::string{kDownloadDoneTitle} + ": " + (saved ? *saved : part));
}

}  // namespace korvalinde::gtk
