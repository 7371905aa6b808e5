// The Windows window shell: a Win32 top-level window hosting WebView2.
#pragma once
#include <memory>

#include "core/opener.hpp"
#include "core/shell.hpp"

namespace korvalinde::win32 {

class WebView2Session;

class Shell final : public WindowShell {
 public:
  // New windows that leave the application go to `pages`, which outlives the shell.
  explicit Shell(PageOpener& pages);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  std::unique_ptr<Session> create(const WindowOptions& options) override;

 private:
  PageOpener& pages_;
  // A window whose browser could not be embedded stays on screen, empty,
  // behind the missing-runtime message until the program ends.
  std::unique_ptr<WebView2Session> emptyWindow_;
};

}  // namespace korvalinde::win32
