// Start-up against a recording window shell: the order of operations, the
// window options, the missing-runtime path and the session destroyed on every
// way out.
#include "core/startup.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/constants.hpp"
#include "core/scripts.hpp"

namespace korvalinde {
namespace {

// The session, the shell and the system all write to one record, so their calls land in a single
// list in the order they happened. It lives outside them and can still be read after the session
// is gone.
struct Recording {
  std::vector<std::string> events;
  WindowOptions options;
  StringFunction bound;
  std::string script;
  std::string address;
};

// Stands in for a window. An explicit destroy and the destructor leave different events, so a test
// sees both that destroy was called and that it came before the release.
class RecordingSession final : public Session {
 public:
  RecordingSession(Recording& record, bool throwInRun) : record_(record), throwInRun_(throwInRun) {}
  bool bind(std::string_view name, StringFunction function) override {
    record_.events.push_back("bind " + std::string{name});
    // Kept so that a test can call the function later, as a page would.
    record_.bound = std::move(function);
    return true;
  }
  void addScript(std::string_view script) override {
    record_.events.push_back("addScript");
    record_.script = script;
  }
  void navigate(std::string_view address) override {
    record_.events.push_back("navigate");
    record_.address = address;
  }
  void run() override {
    record_.events.push_back("run");
    // Thrown after the event is recorded, so run is in the list on this path too.
    if (throwInRun_) throw std::runtime_error("lost the display");
  }
  void destroy() override { record_.events.push_back("destroy"); }
  ~RecordingSession() override { record_.events.push_back("session released"); }

 private:
  Recording& record_;
  bool throwInRun_;
};

// Makes a working session, none, or one whose loop throws. The reason matters only when create
// returns null.
class RecordingShell final : public WindowShell {
 public:
  enum class Outcome { session, noSession, throwingSession };
  RecordingShell(Recording& record, Outcome outcome, NoSession reason = NoSession::engineMissing)
      : record_(record), outcome_(outcome), reason_(reason) {}
  std::unique_ptr<Session> create(const WindowOptions& options) override {
    // Recorded before the outcome is decided, so a failed attempt shows in the list as well.
    record_.events.push_back("create");
    record_.options = options;
    if (outcome_ == Outcome::noSession) return nullptr;
    return std::make_unique<RecordingSession>(record_, outcome_ == Outcome::throwingSession);
  }
  NoSession noSessionReason() const override { return reason_; }

 private:
  Recording& record_;
  Outcome outcome_;
  NoSession reason_;
};

class RecordingSystem final : public SystemServices {
 public:
  explicit RecordingSystem(Recording& record) : record_(record) {}
  std::string profileFolder() override { return R"(C:\Users\an\AppData\Local\Korvalinde)"; }
  void createFolders(const std::string& path) override { record_.events.push_back("createFolders " + path); }
  void showMessage(std::string_view text, std::string_view caption, MessageKind kind) override {
    // The text is kept apart in message, and the event holds only caption and kind. A kind other
    // than warning ends in a question mark and so fails the comparison.
    record_.events.push_back("showMessage " + std::string{caption} +
                             (kind == MessageKind::warning ? " warning" : " ?"));
    message = text;
  }
  void shellOpen(const std::string& address) override { record_.events.push_back("shellOpen " + address); }
  std::string message;

 private:
  Recording& record_;
};

using Events = std::vector<std::string>;
const std::string kCreateFolders = R"(createFolders C:\Users\an\AppData\Local\Korvalinde)";

// One start-up against the recording shell, which makes a session or not as
// `outcome` says, and the recording system.
class StartUp : public ::testing::Test {
 protected:
  // The shell is gone when this returns, but record, system and pages belong to the fixture. That
  // is why a test can still call the bound function afterwards.
  int start(RecordingShell::Outcome outcome, NoSession reason = NoSession::engineMissing) {
    RecordingShell shell{record, outcome, reason};
    return startUp(shell, system, pages);
  }

  // The order of these three matters: system holds a reference to record, and pages is built on
  // system.
  Recording record;
  RecordingSystem system{record};
  PageOpener pages{system};
};

// The function and the script must be in place before navigate, so that the first page already has
// them.
TEST_F(StartUp, RunsTheApplicationInOrderAndDestroysTheSession) {
  EXPECT_EQ(start(RecordingShell::Outcome::session), 0);

  EXPECT_EQ(record.events, (Events{kCreateFolders, "create", "bind klOpenExternal", "addScript", "navigate", "run",
                                   "destroy", "session released"}));
  EXPECT_EQ(record.script, kLinkRoutingScript);
  EXPECT_EQ(record.address, kApplicationAddress);
}

TEST_F(StartUp, FillsTheWindowOptions) {
  start(RecordingShell::Outcome::session);

  const WindowOptions& o = record.options;
  EXPECT_EQ(o.userDataFolder, R"(C:\Users\an\AppData\Local\Korvalinde)");
  EXPECT_TRUE(o.keepFocus);
  EXPECT_EQ(o.title, "Korvalinde");
  EXPECT_EQ(o.width, 1320u);
  EXPECT_EQ(o.height, 860u);
  EXPECT_TRUE(o.centre);
}

TEST_F(StartUp, TheBoundFunctionOpensOnlyWhatTheOpenerAccepts) {
  start(RecordingShell::Outcome::session);
  // Drops the events of start-up itself, so that only what the calls below open is compared.
  record.events.clear();

  constexpr WindowId kMain{1}, kPopup{2};
  record.bound("https://elders.example/pad?x=1", kMain);
  record.bound("javascript:alert(1)", kMain);
  record.bound("HTTPS://elders.example", kMain);
  record.bound("mailto:an@example.org", kMain);
  // Each call opens as from the window that made it: a repeat only from the same one is dropped.
  record.bound("https://elders.example/pad?x=1", kPopup);
  // Repeats the first call from the same window and is dropped, although a mailto address was
  // opened in between. Of the six calls three open something; the javascript address and the one
  // with HTTPS in capitals do not.
  record.bound("https://elders.example/pad?x=1", kMain);

  EXPECT_EQ(record.events, (Events{"shellOpen https://elders.example/pad?x=1", "shellOpen mailto:an@example.org",
                                   "shellOpen https://elders.example/pad?x=1"}));
}

// Status 0 although no window ever opened. The message comes before the download page, and no
// session event follows create.
TEST_F(StartUp, MissingRuntimeShowsTheMessageThenOpensTheDownloadPage) {
  EXPECT_EQ(start(RecordingShell::Outcome::noSession), 0);

  EXPECT_EQ(record.events, (Events{kCreateFolders, "create", "showMessage Korvalinde warning",
                                   "shellOpen https://go.microsoft.com/fwlink/p/?LinkId=2124703"}));
  EXPECT_EQ(system.message,
            "Korvalinde heeft Microsoft Edge WebView2 nodig. Die zit standaard in Windows 10 en 11; installeer hem "
            "anders via go.microsoft.com/fwlink/p/?LinkId=2124703 en start Korvalinde opnieuw.");
}

// Neither is a missing runtime: nothing is shown or opened.
TEST_F(StartUp, NoDisplayEndsWithStatus1AndAnotherRunningProcessWith0) {
  const struct {
    NoSession reason;
    int status;
  } cases[] = {{NoSession::noDisplay, 1}, {NoSession::alreadyRunning, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Both cases share one fixture; without this the second would also find the two events of the
    // first.
    record.events.clear();

    EXPECT_EQ(start(RecordingShell::Outcome::noSession, c.reason), c.status);
    EXPECT_EQ(record.events, (Events{kCreateFolders, "create"}));
  }
}

TEST_F(StartUp, DestroysTheSessionWhenTheLoopThrows) {
  EXPECT_THROW(start(RecordingShell::Outcome::throwingSession), std::runtime_error);

  // Stops the test before the subtractions below, which would wrap round on a shorter list because
  // size() is unsigned.
  ASSERT_GE(record.events.size(), 3u);
  EXPECT_EQ(record.events[record.events.size() - 3], "run");
  EXPECT_EQ(record.events[record.events.size() - 2], "destroy");
  EXPECT_EQ(record.events.back(), "session released");
}

}  // namespace
}  // namespace korvalinde
