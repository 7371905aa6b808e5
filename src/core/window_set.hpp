// The program's windows: the main window and the windows its pages opened,
// what each one is to the program, and the rules about them that both shells
// follow. Closing asks the pages first (CloseRound); a page closes only a
// window a page opened; one crash that several windows report counts once
// toward the recovery limit; and whatever must not happen inside the event
// that caused it goes on from the main loop (goOn). A shell brings its own
// window type, with what only its platform can do, and reports its events
// here; the set decides and calls back.
//
// Start reading at the events: userClosed, pageClosed, gone, crashed, goOn;
// then the questions the user is shown, and a download's window.
#pragma once
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/closing.hpp"
#include "core/constants.hpp"
#include "core/rate_limit.hpp"
#include "core/recovery.hpp"

namespace korvalinde {

// What the set needs of the shell as a whole.
class WindowSetShell {
 public:
  // Has goOn() called from the main loop soon, never from inside this call;
  // one goOn() may answer several of these.
  virtual void goOnLater() = 0;
  // The main window is gone: the main loop ends.
  virtual void quit() = 0;
  // One crash more than the recovery limit allows: the program ends with
  // this failure, `code` being the engine's reason.
  virtual void recoveriesRanOut(long code) = 0;
  // Downloads are running that the program's end would stop.
  virtual bool downloadsRunning() const { return false; }
  // Asks the user, in the main window, whether to stop the downloads or to
  // keep the program until they are done; the answer comes back as
  // downloadsAnswered().
  virtual void askAboutDownloads() {}
  // The last question up was answered (or went with its window): from
  // `after` on, an engine's report that a page does not answer counts
  // again. A shell whose engine reports that only once (WebKitGTK) checks
  // its pages then; one whose engine repeats it (WebView2) need not.
  virtual void unresponsivenessCountsAgain(std::chrono::milliseconds after) { static_cast<void>(after); }

 protected:
  ~WindowSetShell() = default;
};

// `Window` is the shell's window with its browser view. The set calls:
//   bool isOpen() const;      still on the screen
//   bool askToClose();        asks its page whether it may be left; the page's
//                             agreement destroys the window. False when no
//                             page can answer (none yet, or one that hangs).
//   void destroy();           closes it now; the shell then reports gone()
//   void recover(long code);  loads its page again after a crash
//   void bringForward();      raises it above the program's other windows
//                             and gives it the keyboard, as far as the
//                             desktop lets a program do that
//   bool isActive() const;    the user is in it (it has the keyboard)
// Every call of the set and to it runs on the main thread.
template <typename Window>
class WindowSet {
 public:
  explicit WindowSet(WindowSetShell& shell, Clock clock = std::chrono::steady_clock::now)
      : shell_(shell), clock_(std::move(clock)), recoveries_(clock_) {}
  WindowSet(const WindowSet&) = delete;
  WindowSet& operator=(const WindowSet&) = delete;
  // The windows go without a word to anyone, the main window last: the
  // program is ending.
  ~WindowSet() {
    while (!entries_.empty()) entries_.pop_back();
  }

  // Before any other window.
  Window& addMain(std::unique_ptr<Window> window) { return add(std::move(window), nullptr); }
  // A window a page of `opener` asked for.
  Window& addOpened(std::unique_ptr<Window> window, const Window* opener) { return add(std::move(window), opener); }

  Window& main() const { return *entries_.front().window; }
  // The windows the set still holds (open, or gone and not yet forgotten).
  bool holds(const Window* window) const { return entryOf(window) != nullptr; }
  WindowRole roleOf(const Window& window) const {
    return &window == &main() ? WindowRole::main : WindowRole::openedByPage;
  }
  // The window whose page asked for `window`, while the set holds it.
  const Window* openerOf(const Window& window) const {
    const Entry* entry = entryOf(&window);
    return entry && holds(entry->opener) ? entry->opener : nullptr;
  }
  // The first window still open that `match` accepts, the main window first.
  template <typename Match>
  Window* find(Match match) const {
    for (const Entry& entry : entries_) {
      if (!entry.gone && entry.window->isOpen() && match(*entry.window)) return entry.window.get();
    }
    return nullptr;
  }
  // Each window still open, the main window first.
  template <typename Visit>
  void forEach(Visit visit) const {
    static_cast<void>(find([&visit](Window& window) {
      visit(window);
      return false;
    }));
  }

  // ---- events -----------------------------------------------------------

  // The user asks to close `window` (its close button). The main window asks
  // the windows pages opened first, the newest first, and itself last; a
  // window a page opened asks only its own page. A second close while a page
  // still asks asks again: it never closes a window at once. Closing the
  // main window while downloads run asks about them first, once.
  void userClosed(Window& window) {
    if (&window == &main() && shell_.downloadsRunning()) {
      if (!downloadQuestion_) shell_.askAboutDownloads();
      downloadQuestion_ = true;
      return;
    }
    ask(closing_.userClosed(&window, &main(), openedWindows()));
  }

  // The user answered the question about running downloads: to stop them
  // goes on closing (they end with the program, unless a page keeps it);
  // to keep them leaves every window open. A download that ended meanwhile
  // changes neither.
  void downloadsAnswered(bool stop) {
    if (!downloadQuestion_) return;
    downloadQuestion_ = false;
    if (stop && main().isOpen()) ask(closing_.userClosed(&main(), &main(), openedWindows()));
  }

  // The page of `window` called window.close(): it closes, without asking,
  // if a page may close it; a round waiting on another window goes on.
  void pageClosed(Window& window) {
    if (pageMayClose(roleOf(window)) && window.isOpen()) window.destroy();
  }

  // `window` is being destroyed, whoever closed it. The main window takes
  // every other window with it and ends the program; any other is forgotten
  // from the main loop, not inside its own destruction, and the round goes
  // on with the next window to ask.
  void gone(Window& window) {
    Entry* entry = entryOf(&window);
    if (!entry || entry->gone) return;
    const bool questionWent = entry->questions > 0;
    entry->gone = true;
    if (questionWent && !questionShowing()) lastQuestionWent();
    if (hangAsked_ == &window) hangAsked_ = nullptr;
    const bool askNext = closing_.closed(&window) != nullptr;
    forgetCrashes(window);
    if (&window == &main()) {
      closing_.begin({});
      downloadQuestion_ = false;
      for (Window* opened : openedWindows()) opened->destroy();
      shell_.quit();
      return;
    }
    askNext_ = askNext_ || askNext;
    goOnLater();
  }

  // The page of `window` died with its process (`code`: the engine's
  // reason). Counted as it is reported, and recovered from the main loop.
  void crashed(Window& window, long code) {
    if (!holds(&window)) return;
    crashes_.push_back({&window, code, recoveries_.allowReport(&window)});
    goOnLater();
  }

  // A question is up in `window` (a page's dialog or leave-page question, a
  // sign-in, the program's own permission or download question), or was
  // answered: each one shown is answered once, or goes with its window.
  // Called before the question is drawn: a question in a window under the
  // one the user is in comes forward first (see bringForwardUnseen).
  void questionShown(Window& window) {
    Entry* entry = entryOf(&window);
    if (!entry || entry->gone) return;
    ++entry->questions;
    bringForwardUnseen(window);
  }
  void questionAnswered(Window& window) {
    Entry* entry = entryOf(&window);
    if (!entry || entry->questions == 0) return;
    --entry->questions;
    if (!questionShowing()) lastQuestionWent();
  }
  // While a question is up in any window, an engine's report that a page
  // does not answer is no hang: the page, or the web process the windows
  // share, is waiting for the user.
  bool questionShowing() const {
    for (const Entry& entry : entries_) {
      if (!entry.gone && entry.questions > 0) return true;
    }
    return false;
  }
  // A report that a page does not answer is no hang now: a question is up,
  // or the last one was answered less than kQuestionAnswerGrace ago (the
  // web process is still catching up with what waited on the answer, and
  // the engine may still report what it noticed meanwhile).
  bool waitingForUser() const {
    return questionShowing() || (answered_ && clock_() < *answered_ + kQuestionAnswerGrace);
  }

  // The question about a page that does not answer came up in `window`
  // (shown) or went. Windows that share a web process all ask in the same
  // turn of the main loop; from the next turn, the first of them comes
  // forward if the user's window does not ask itself.
  void hangQuestion(Window& window, bool shown) {
    Entry* entry = entryOf(&window);
    if (!entry || entry->gone) return;
    entry->hangAsking = shown;
    if (!shown || hangAsked_) return;
    hangAsked_ = &window;
    goOnLater();
  }

  // The first load of `window` became a download. A window a page opened
  // that has shown no page (`shownPage`: a load of it committed) was opened
  // for the download alone: it closes, as browsers close such a tab. The
  // window to tell about the download: `window` where it stays, else its
  // opener while the set holds it, else the main window.
  Window& downloadStarted(Window& window, bool shownPage) {
    if (!holds(&window) || shownPage || roleOf(window) == WindowRole::main) return window;
    const Window* opener = openerOf(window);
    Window& told = opener ? *const_cast<Window*>(opener) : main();
    if (window.isOpen()) window.destroy();
    return told;
  }

  // From the main loop, after goOnLater(): windows gone are forgotten, the
  // next page of a close round is asked, crashed windows are recovered.
  void goOn() {
    posted_ = false;
    if (Window* asked = std::exchange(hangAsked_, nullptr); asked && asking(asked)) bringForwardUnseen(*asked);
    forgetGone();
    if (askNext_) {
      askNext_ = false;
      ask(closing_.asking());
    }
    recoverCrashed();
  }

  // Every window closes, the windows pages opened first; nothing is asked.
  void closeAll() {
    for (Window* opened : openedWindows()) opened->destroy();
    if (!entries_.empty() && main().isOpen()) main().destroy();
  }

 private:
  struct Entry {
    std::unique_ptr<Window> window;
    const Window* opener = nullptr;
    bool gone = false;        // destroyed; deleted by the next goOn()
    int questions = 0;        // shown and not yet answered
    bool hangAsking = false;  // shows the question about a page that does not answer
  };
  struct Crash {
    Window* window;
    long code;
    bool allowed;  // by the recovery limit, when it was reported
  };

  Window& add(std::unique_ptr<Window> window, const Window* opener) {
    Window& added = *window;
    entries_.push_back({std::move(window), opener, false, 0, false});
    return added;
  }

  const Entry* entryOf(const Window* window) const {
    for (const Entry& entry : entries_) {
      if (entry.window.get() == window) return &entry;
    }
    return nullptr;
  }
  Entry* entryOf(const Window* window) {
    return const_cast<Entry*>(static_cast<const WindowSet*>(this)->entryOf(window));
  }

  // The windows pages opened that are still open, the newest first.
  std::vector<Window*> openedWindows() const {
    std::vector<Window*> open;
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      if (entry->window.get() != &main() && !entry->gone && entry->window->isOpen())
        open.push_back(entry->window.get());
    }
    return open;
  }

  // The window asked comes forward first: its page's question must not sit
  // under the window the user closed.
  static void ask(Window* window) {
    if (!window) return;
    window->bringForward();
    if (!window->askToClose()) window->destroy();
  }

  // Its question (a page's, the program's, or about a hang) waits on the
  // user.
  bool asking(const Window* window) const {
    const Entry* entry = entryOf(window);
    return entry && !entry->gone && (entry->questions > 0 || entry->hangAsking);
  }

  // A question came up in `window`. When the user is in another of the
  // program's windows that asks nothing itself, the question would sit
  // unseen underneath: `window` comes forward. When the user is in another
  // program, the program does not take the keyboard from it; the question
  // waits in its window.
  void bringForwardUnseen(Window& window) {
    Window* active = find([](const Window& open) { return open.isActive(); });
    if (!active || active == &window || asking(active) || !window.isOpen()) return;
    window.bringForward();
  }

  void lastQuestionWent() {
    answered_ = clock_();
    shell_.unresponsivenessCountsAgain(std::chrono::duration_cast<std::chrono::milliseconds>(kQuestionAnswerGrace));
  }

  void goOnLater() {
    if (posted_) return;
    posted_ = true;
    shell_.goOnLater();
  }

  void forgetGone() {
    if (entries_.size() < 2) return;
    entries_.erase(std::remove_if(entries_.begin() + 1, entries_.end(), [](const Entry& entry) { return entry.gone; }),
                   entries_.end());
  }

  void forgetCrashes(const Window& window) {
    crashes_.erase(std::remove_if(crashes_.begin(), crashes_.end(),
                                  [&window](const Crash& crash) { return crash.window == &window; }),
                   crashes_.end());
  }

  // One crash too many ends the program before anything is loaded again.
  void recoverCrashed() {
    std::vector<Crash> crashes;
    crashes.swap(crashes_);
    for (const Crash& crash : crashes) {
      if (!crash.allowed) {
        shell_.recoveriesRanOut(crash.code);
        return;
      }
    }
    for (const Crash& crash : crashes) {
      const Entry* entry = entryOf(crash.window);
      if (entry && !entry->gone && crash.window->isOpen()) crash.window->recover(crash.code);
    }
  }

  WindowSetShell& shell_;
  std::vector<Entry> entries_;  // the main window first, then in the order opened
  CloseRound<Window> closing_;
  bool askNext_ = false;           // the window asked is gone: the next one is asked from goOn()
  bool downloadQuestion_ = false;  // askAboutDownloads() awaits its answer
  Clock clock_;
  std::optional<SteadyTime> answered_;  // when the last question up was answered
  Window* hangAsked_ = nullptr;         // the first to ask about a hang since the last goOn()
  RecoveryLimit recoveries_;
  std::vector<Crash> crashes_;  // reported, awaiting goOn()
  bool posted_ = false;         // a goOn() is on its way
};

}  // namespace korvalinde
