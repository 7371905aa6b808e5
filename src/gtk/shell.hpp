// The window shell on GTK 3 and WebKitGTK: a top-level window holding a web
// view, whose website data, cache and cookies live in the profile folder, and
// the windows its pages open on the application's origin (one for another
// origin goes to the desktop).
#pragma once
#include "core/opener.hpp"
#include "core/shell.hpp"
#include "gtk/single_instance.hpp"

namespace korvalinde::gtk {

class Shell final : public WindowShell {
 public:
  // `pages` opens what goes to the desktop: mailto: addresses, links the
  // user follows out of the application, new windows for other origins.
  explicit Shell(PageOpener& pages) : pages_(pages) {}
  // Nothing when GTK cannot start (no display) or another process of the
  // program has the profile.
  std::unique_ptr<Session> create(const WindowOptions& options) override;
  NoSession noSessionReason() const override { return noView_; }

 private:
  PageOpener& pages_;
  SingleInstance instance_;  // outlives the view: the profile stays locked until the end
  NoSession noView_ = NoSession::engineMissing;
};

}  // namespace korvalinde::gtk
