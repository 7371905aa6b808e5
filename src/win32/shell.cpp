// Start reading at Shell::create: the session (webview2_session.cpp) is made
// and its browser embedded; a window that got none stays behind the message
// that says why.
#include "win32/shell.hpp"

#include "win32/webview2_session.hpp"

namespace korvalinde::win32 {

Shell::Shell(PageOpener& pages) : pages_(pages) {}
Shell::~Shell() = default;

std::unique_ptr<Session> Shell::create(const WindowOptions& options) {
  auto session = std::make_unique<WebView2Session>(options, pages_);
  if (session->embed()) return session;
  emptyWindow_ = std::move(session);
  return nullptr;
}

}  // namespace korvalinde::win32
