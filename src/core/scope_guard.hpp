#pragma once
#include <utility>

namespace korvalinde {

// Runs a cleanup on every way out of a scope, exceptions included.
template <typename Cleanup>
class ScopeGuard {
 public:
  explicit ScopeGuard(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
  ~ScopeGuard() { cleanup_(); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  Cleanup cleanup_;
};

}  // namespace korvalinde
