/*
 * Pins down what may leave the program for the desktop's shell and how often. An address first
 * passes externalAddress, which refuses it or returns the form the shell gets, with unsuitable
 * bytes encoded and attachment fields removed from mail addresses. openExternal hands that result
 * to SystemServices, and PageOpener adds a limit on the number of opens and drops repeats from the
 * same window. The tests of both use RecordingSystem in place of the real shell, and those of
 * PageOpener move a ManualClock by hand, so no test waits or starts anything.
 */
#include "core/opener.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/shell.hpp"
#include "manual_clock.hpp"

namespace korvalinde {
namespace {

using namespace std::string_literals;

TEST(ExternalAddress, AcceptsOnlyTheThreePrefixesExactly) {
  const struct {
    std::string address;
    bool accepted;
  } cases[] = {
      {"https://example.org/a/b?q=1&r=2#top", true},
      {"http://example.org", true},
      {"http://", true},
      {"https://", true},
      {"mailto:", true},
      {"mailto:an@example.org", true},
      {"", false},
      {"h", false},
      {"http:/", false},
      {"https:", false},
      {"https:/x", false},
      {"mailto", false},
      {"HTTPS://example.org", false},
      {"Https://example.org", false},
      {"httpS://example.org", false},
      {"MAILTO:an@example.org", false},
      {" https://example.org", false},
      {"\thttps://example.org", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org", false},
      {"data:text/html,x", false},
      {"about:blank", false},
      {"//example.org", false},
      {"/relative", false},
      {"https://a\0b"s, false},  // cannot reach the shell intact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.address << '"');
    // Looks only at accepted or refused; the tests below compare the text that comes back. A bare
    // prefix such as "mailto:" counts as accepted, while a prefix in capitals does not.
    EXPECT_EQ(externalAddress(c.address).has_value(), c.accepted);
  }
}

TEST(ExternalAddress, LeavesValidAddressesUnchanged) {
  for (const std::string address : {
           "https://example.org/path/to?q=a%20b&x=%22#frag",
           "https://example.org/%E2%82%AC?a=[1]&b=~!*'();:@&=+$,/?#[]",
           "https://example.org/caf\xC3\xA9",
           "mailto:an@example.org?subject=Hallo%20daar&body=Tot%20ziens",
           "mailto:an@example.org?",
           "mailto:?to=an@example.org&cc=b@example.org",
           "http://127.0.0.1:8080/x",
       }) {
    // An empty optional never equals a string, so this fails for a refused address as well as for
    // a changed one. The cases hold percent escapes, reserved characters and bytes above 0x7F,
    // none of which may be encoded again or for the first time.
    EXPECT_EQ(externalAddress(address), address);
  }
}

// A quote or space left as it is could end the argument early: `/" --new-window "x` would become a
// separate option on a command line. Encoded as %22 and %20 it stays one argument. The percent
// sign itself is left alone, or %41 would turn into %2541 and name another address.
TEST(ExternalAddress, EncodesBytesThatCouldBreakOutOfACommandLine) {
  const struct {
    std::string address, safe;
  } cases[] = {
      {"https://e.org/a b", "https://e.org/a%20b"},
      {"https://e.org/\" --new-window \"x", "https://e.org/%22%20--new-window%20%22x"},
      {"https://e.org/a\nb\rc\td", "https://e.org/a%0Ab%0Dc%09d"},
      {"https://e.org/\x01\x1F\x7F", "https://e.org/%01%1F%7F"},
      {"https://e.org/<>`^{|}", "https://e.org/%3C%3E%60%5E%7B%7C%7D"},
      {"https://e.org/%41", "https://e.org/%41"},  // existing escapes stay as they are
      {"mailto:a@e.org?subject=x\" /y", "mailto:a@e.org?subject=x%22%20/y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(externalAddress(c.address), c.safe);
  }
}

// A field goes when its whole name, decoded and trimmed and in any case of letters, is attach or
// attachment; "attachments" and "xattach" stay. The separators are mended around the gap. In
// "?subject=Hi&attach=/etc/passwd&body=x" the middle field goes with one &, and in
// "?attach=/p?subject=x&body=y" the field that is now first follows a single question mark.
TEST(ExternalAddress, DropsAttachmentFieldsFromMailto) {
  const struct {
    std::string address, safe;
  } cases[] = {
      {"mailto:a@e.org?attach=C:\\secret.txt", "mailto:a@e.org"},
      {"mailto:a@e.org?subject=Hi&attach=/etc/passwd&body=x", "mailto:a@e.org?subject=Hi&body=x"},
      {"mailto:a@e.org?ATTACHMENT=/x&Attach=/y&subject=Hi", "mailto:a@e.org?subject=Hi"},
      {"mailto:a@e.org?att%61ch=/x&body=b", "mailto:a@e.org?body=b"},  // as the mail program decodes it
      {"mailto:a@e.org?attach", "mailto:a@e.org"},
      {"mailto:a@e.org?body=b&attach=/x#frag", "mailto:a@e.org?body=b#frag"},
      {"mailto:a@e.org?attachments=1&xattach=2", "mailto:a@e.org?attachments=1&xattach=2"},
      // Every one of & ? # ; ends a field, so none of them hides one.
      {"mailto:a@b?attach=1#?attach=/etc/passwd", "mailto:a@b"},
      {"mailto:a@b?subject=x#&attach=/etc/passwd", "mailto:a@b?subject=x"},
      {"mailto:a@b?subject=x;attach=/p;body=y", "mailto:a@b?subject=x;body=y"},
      {"mailto:a@b?attach=/p?subject=x&body=y", "mailto:a@b?subject=x&body=y"},
      {"mailto:a@b#x?attach=/p", "mailto:a@b#x"},
      // The name as a mail program may read it: decoded, trimmed, '+' as a space.
      {"mailto:a@b?%20Attach%00=/p&body=x", "mailto:a@b?body=x"},
      {"mailto:a@b?attach%3D/p&body=x", "mailto:a@b?body=x"},
      {"mailto:a@b?+attachment+=/p", "mailto:a@b"},
      {"mailto:a@b?attach =/p", "mailto:a@b"},  // the space is encoded first
      {"mailto:a@b?&&attach=/p&#body=x", "mailto:a@b?body=x"},
      // Only mail addresses carry such fields; a web query is the site's business.
      {"https://e.org/?attach=x", "https://e.org/?attach=x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(externalAddress(c.address), c.safe);
  }
}

// The filter has to finish in one pass: what it returns may not contain a field that a second pass
// would still remove. The double escape shows why names are decoded once and kept as written:
// %2541ttach decodes to %41ttach, which is no match, but writing out that decoded name would make
// it one the next time.
TEST(ExternalAddress, FilteringItsOwnOutputChangesNothing) {
  for (const std::string address : {
           "mailto:a@b?attach=1#?attach=/etc/passwd",
           "mailto:a@b?subject=x#&attach=/etc/passwd",
           "mailto:a@b?attach=/p&attach=/q;subject=x?body=y#z",
           "mailto:a@b??attach&&;#",
           "mailto:a@b?%41ttach=1&%2541ttach=2",
           "https://e.org/a b?attach=1#x",
       }) {
    SCOPED_TRACE(address);
    const auto once = externalAddress(address);
    // Stops the test here if the address is refused, because the next line dereferences the
    // optional.
    ASSERT_TRUE(once);
    EXPECT_EQ(externalAddress(*once), once);
  }
}

// Stands in for the desktop: it keeps each address handed to the shell, in order, and does nothing
// for the other services.
class RecordingSystem final : public SystemServices {
 public:
  std::vector<std::string> opened;
  // Runs inside shellOpen, after the address is recorded, so a test can let time pass while the
  // shell is busy. The empty default matters: calling a std::function that holds nothing throws.
  std::function<void()> whileOpening = [] {};
  std::string profileFolder() override { return {}; }
  void createFolders(const std::string&) override {}
  void showMessage(std::string_view, std::string_view, MessageKind) override {}
  void shellOpen(const std::string& address) override {
    opened.push_back(address);
    whileOpening();
  }
};

// Refused addresses are dropped without an error, so the two accepted ones still arrive, in order
// and in their encoded form.
TEST(OpenExternal, HandsOnlyAcceptedAddressesToTheShell) {
  RecordingSystem system;
  openExternal("javascript:alert(1)", system);
  openExternal("", system);
  openExternal("https://e.org/a b", system);
  openExternal("mailto:", system);
  EXPECT_EQ(system.opened, (std::vector<std::string>{"https://e.org/a%20b", "mailto:"}));
}

// The prefix decides first and the gesture second. Without a gesture a mailto: address is dropped
// rather than passed on as notMail, and "mailto:" further along in a web address does not count.
TEST(MailNavigation, OnlyTheUsersOwnGoesToTheMailProgram) {
  struct Case {
    const char* address;
    bool userGesture;
    MailNavigation expected;
  };
  for (const Case& c : {
           Case{"mailto:an@example.org", true, MailNavigation::toMailProgram},
           Case{"mailto:an@example.org", false, MailNavigation::dropped},
           Case{"mailto:", false, MailNavigation::dropped},
           Case{"https://example.org/mailto:an", true, MailNavigation::notMail},
           Case{"mail:an@example.org", true, MailNavigation::notMail},
           Case{"", false, MailNavigation::notMail},
       }) {
    EXPECT_EQ(mailNavigation(c.address, c.userGesture), c.expected) << c.address << ' ' << c.userGesture;
  }
}

constexpr WindowId kMain{1};
constexpr WindowId kPopup{2};

// The clock stands still during both loops, so all the calls fall in one period. The hundred
// refused addresses use up nothing, and of the ten good ones the first five open.
TEST(PageOpener, DropsWhatComesBeyondTheLimitAndRefusedAddressesCostNothing) {
  RecordingSystem system;
  ManualClock clock;
  PageOpener pages{system, clock.function()};
  for (int i = 0; i < 100; ++i) pages.open("javascript:alert(1)", kMain);
  for (int i = 0; i < 10; ++i) pages.open("https://e.org/" + std::to_string(i), kMain);
  EXPECT_EQ(system.opened, (std::vector<std::string>{"https://e.org/0", "https://e.org/1", "https://e.org/2",
                                                     "https://e.org/3", "https://e.org/4"}));
  // Dropped by the limit is not opened: the same address opens as soon as the limit lets it.
  clock.now += kExternalOpenPeriod - std::chrono::milliseconds{100};
  // This attempt comes 100 ms too early and is dropped. The same address opens 100 ms later, well
  // within the time in which a repeat is ignored, so a dropped attempt may not be remembered as an
  // open.
  pages.open("https://e.org/9", kMain);
  EXPECT_EQ(system.opened.size(), 5u);
  clock.now += std::chrono::milliseconds{100};
  pages.open("https://e.org/9", kMain);
  pages.open("mailto:a@b?attach=/etc/passwd", kMain);
  EXPECT_EQ(system.opened,
            (std::vector<std::string>{"https://e.org/0", "https://e.org/1", "https://e.org/2", "https://e.org/3",
                                      "https://e.org/4", "https://e.org/9", "mailto:a@b"}));
}

// One act, one open: each step comes `after` the one before it.
TEST(PageOpener, TheSameAddressFromTheSameWindowOpensOncePerMoment) {
  using std::chrono::milliseconds;
  constexpr milliseconds kClick{250};  // the second click of a double click
  // With P for kRepeatedOpenPeriod, the first address opens at 0 and is dropped at 250 ms and at P
  // - 1 ms, then opens at P. The opens from the popup and of the other address lie in between, so
  // remembering only the latest open would not be enough.
  const struct Step {
    milliseconds after;
    std::string address;
    WindowId from;
    bool opens;
  } steps[] = {
      {milliseconds{0}, "https://e.org/a", kMain, true},
      {kClick, "https://e.org/a", kMain, false},
      {milliseconds{0}, "https://e.org/a", kPopup, true},  // another window's act
      {milliseconds{0}, "https://e.org/b", kMain, true},   // another address
      // Counted from the open, not from the repeat: a third click still
      // within the moment is dropped, the next after it opens.
      {kRepeatedOpenPeriod - kClick - milliseconds{1}, "https://e.org/a", kMain, false},
      {milliseconds{1}, "https://e.org/a", kMain, true},
      // The same address as the shell gets it, however the page wrote it.
      {kClick, "https://e.org/a", kMain, false},
      {kRepeatedOpenPeriod, "https://e.org/a b", kMain, true},
      {kClick, "https://e.org/a%20b", kMain, false},
      {milliseconds{0}, "https://e.org/A%20b", kMain, true},  // a path is case-sensitive
  };
  RecordingSystem system;
  ManualClock clock;
  PageOpener pages{system, clock.function()};
  for (const Step& step : steps) {
    clock.now += step.after;
    // Comparing the count before and after ties a failure to its own step, whatever the earlier
    // steps opened.
    const std::size_t before = system.opened.size();
    pages.open(step.address, step.from);
    EXPECT_EQ(system.opened.size() - before, step.opens ? 1u : 0u)
        << step.address << " from " << static_cast<int>(step.from) << " at "
        << std::chrono::duration_cast<milliseconds>(clock.now.time_since_epoch()).count() << " ms";
  }
}

// The second click waited while the shell started the browser.
TEST(PageOpener, ARepeatThatWaitedForASlowShellIsStillTheSameAct) {
  RecordingSystem system;
  ManualClock clock;
  // The first open takes twice the repeat period by this clock. Measured from the start of that
  // open, the second call would come too late to be a repeat and would open again; it has to be
  // measured from the moment the shell returned.
  system.whileOpening = [&clock] { clock.now += 2 * kRepeatedOpenPeriod; };
  // The clock function holds a pointer to `clock`, which therefore has to stay in place for as
  // long as `pages` may ask the time.
  PageOpener pages{system, clock.function()};
  pages.open("https://e.org/a", kMain);
  pages.open("https://e.org/a", kMain);
  EXPECT_EQ(system.opened.size(), 1u);
}

}  // namespace
}  // namespace korvalinde
