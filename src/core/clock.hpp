// The time the program's limits and timers go by: the steady clock, never
// the wall clock the user may set. What reads the time itself takes a Clock,
// so that its tests turn the time by hand; what is handed the time takes a
// SteadyTime.
#pragma once
#include <chrono>
#include <functional>

namespace korvalinde {

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyDuration = std::chrono::steady_clock::duration;
// What tells the time: std::chrono::steady_clock::now, or a test's own.
using Clock = std::function<SteadyTime()>;

}  // namespace korvalinde
