#include "helper_preload.hpp"

#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace korvalinde {
namespace {

constexpr const char* kPreloadVariable = "LD_PRELOAD";

}  // namespace

HelperPreload::HelperPreload() {
#ifdef KORVALINDE_HELPER_PRELOAD
  // By its full path, and only where it is: the loader would complain in
  // every helper about a name it cannot find.
  if (std::getenv(kPreloadVariable) || access(KORVALINDE_HELPER_PRELOAD, R_OK) != 0) return;
  set_ = setenv(kPreloadVariable, KORVALINDE_HELPER_PRELOAD, 0) == 0;
#endif
}

void HelperPreload::helpersStarted() {
  if (std::exchange(set_, false)) unsetenv(kPreloadVariable);
}

}  // namespace korvalinde
