// A clock the test moves by hand, for the core's limits and timers.
#pragma once
#include "core/clock.hpp"

namespace korvalinde {

struct ManualClock {
  SteadyTime now{};
  Clock function() {
    return [this] { return now; };
  }
};

}  // namespace korvalinde
