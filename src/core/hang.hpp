// A page that stops answering is the user's to decide, as in a browser: the
// program asks whether to wait or to load the page again, and never takes
// the hang for a crash. The engines report a hang differently: WebKitGTK
// says when the web process stops and starts answering; WebView2 repeats
// its report while the page stays hung and says nothing when it answers
// again, so there the reports stopping is the page answering again.
#pragma once
#include <algorithm>
#include <chrono>

#include "core/clock.hpp"
#include "core/constants.hpp"

namespace korvalinde {

class HangWatch {
 public:
  // The engine reports the page hung at `at`: true when the question is to
  // be shown now (it is not already, and the user did not choose to wait a
  // short while ago).
  bool unresponsive(SteadyTime at) {
    // The longest gap of this hang: a report the system held back can come
    // right before the next one, and that short gap is not the engine's pace.
    if (reported_) interval_ = std::max(interval_, at - last_);
    reported_ = true;
    last_ = at;
    if (asking_ || at < waitUntil_) return false;
    asking_ = true;
    return true;
  }
  // The user chose to wait: asked again only if the page is still hung a while later.
  void wait(SteadyTime at) {
    asking_ = false;
    waitUntil_ = at + kHangWaitPeriod;
  }
  // The page answers again (or was loaded anew): the question, if shown, goes.
  void responsive() { *this = HangWatch{}; }

  bool hung() const { return reported_; }
  bool asking() const { return asking_; }
  // Where reports repeat while the page is hung: the page answers again
  // once none came for twice as long as the engine waits between two of
  // them (a busy system, one cause of a hang, also delays the reports).
  SteadyDuration repeatsWithin() const {
    const SteadyDuration interval =
        interval_ > SteadyDuration::zero() ? interval_ : SteadyDuration{kUnresponsiveRepeatGuess};
    return 2 * interval;
  }
  bool reportsStopped(SteadyTime at) const { return reported_ && at - last_ > repeatsWithin(); }

 private:
  bool reported_ = false;
  bool asking_ = false;
  SteadyTime last_{};
  SteadyDuration interval_ = SteadyDuration::zero();  // the longest between two reports
  SteadyTime waitUntil_{};
};

}  // namespace korvalinde
