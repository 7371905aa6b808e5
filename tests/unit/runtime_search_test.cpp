// How the Windows loader finds the WebView2 Runtime: a rule of that shell alone,
// platform-free (header only), so it is tested natively here with the core's.
#include "win32/runtime_search.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace korvalinde::webview2 {
namespace {

// A version is exactly four numbers with single dots between them and nothing around them, not
// even a space or a sign. Each number must fit 32 bits: 4294967295 passes, and one more is refused
// rather than wrapped to 0.
TEST(RuntimeSearch, ParsesOnlyFourDecimalNumbers) {
  const struct {
    std::string_view text;
    std::optional<RuntimeVersion> version;
  } cases[] = {
      {"120.0.2210.91", RuntimeVersion{{120, 0, 2210, 91}}},
      {"4294967295.0.0.0", RuntimeVersion{{4294967295u, 0, 0, 0}}},
      {"4294967296.0.0.0", std::nullopt},
      {"", std::nullopt},
      {"86.0.616", std::nullopt},
      {"86.0.616.0.1", std::nullopt},
      {"86..616.0", std::nullopt},
      {"86.0.616.", std::nullopt},
      {".86.0.616", std::nullopt},
      {"86.0.616.0 ", std::nullopt},
      {"-86.0.616.0", std::nullopt},
      {"v86.0.616.0", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseRuntimeVersion(c.text), c.version);
  }
}

TEST(RuntimeSearch, AcceptsInstallFoldersFromTheMinimumVersionOn) {
  const struct {
    std::wstring_view folder;
    bool accepted;
  } cases[] = {
      {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\131.0.2903.146", true},
      {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\131.0.2903.146\\", true},
      {L"Z:/tmp/rt/86.0.616.0", true},
      {L"C:\\rt\\100.0.0.0", true},  // compared as numbers, not as text
      {L"C:\\rt\\86.0.615.999", false},
      {L"C:\\rt\\0.0.0.0", false},  // what Edge Update leaves after an uninstall
      {L"C:\\rt\\Application", false},
      {L"86.0.616.0", true},
      {L"", false},
  };
  for (const auto& c : cases) {
    // Narrowing character by character is enough for the trace because the folders in the table
    // are plain ASCII.
    SCOPED_TRACE(std::string(c.folder.begin(), c.folder.end()));
    EXPECT_EQ(acceptableInstallFolder(c.folder), c.accepted);
  }
}

TEST(RuntimeSearch, VisitsChannelsInOrderMachineWideFirst) {
  const auto stable = kChannelGuids[0];
  const auto canary = kChannelGuids[3];
  // Pinned as text because the other checks take their expected values from the same table and
  // would not notice a changed first entry.
  EXPECT_EQ(stable, "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
  for (const bool leastStableFirst : {false, true}) {
    SCOPED_TRACE(leastStableFirst);
    const auto steps = searchOrder(leastStableFirst);
    // Steps come in pairs, one channel in both hives. Step 2 therefore belongs to channel 1, or to
    // channel 3 - 1 = 2 in reverse. Reversing turns the channels round but leaves the machine hive
    // first within each pair. The 3 is the last index of a table of four channels.
    for (std::size_t i = 0; i < steps.size(); i += 2) {
      const auto channel = kChannelGuids[leastStableFirst ? 3 - i / 2 : i / 2];
      EXPECT_EQ(steps[i], (SearchStep{channel, Hive::machine}));
      EXPECT_EQ(steps[i + 1], (SearchStep{channel, Hive::user}));
    }
  }
  EXPECT_EQ(searchOrder(false).front().clientGuid, stable);
  EXPECT_EQ(searchOrder(true).front().clientGuid, canary);
}

TEST(RuntimeSearch, AnElevatedProcessTakesNoOverrideFromTheEnvironment) {
  using Environment = std::map<std::string_view, std::string>;
  const Environment both = {{kFixedFolderVariable, "C:\\rt"}, {kChannelPreferenceVariable, "1"}};
  const struct {
    const char* label;
    Environment environment;
    bool elevated;
    std::optional<std::string> fixedFolder;
    bool leastStableFirst;
  } cases[] = {
      {"nothing set", {}, false, std::nullopt, false},
      {"a fixed folder", {{kFixedFolderVariable, "C:\\rt"}}, false, "C:\\rt", false},
      {"empty is unset", {{kFixedFolderVariable, ""}, {kChannelPreferenceVariable, "1"}}, false, std::nullopt, true},
      {"least stable first", {{kChannelPreferenceVariable, "1"}}, false, std::nullopt, true},
      {"only 1 reverses", {{kChannelPreferenceVariable, "10"}}, false, std::nullopt, false},
      {"both", both, false, "C:\\rt", true},
      {"elevated, nothing set", {}, true, std::nullopt, false},
      {"elevated, a fixed folder", {{kFixedFolderVariable, "C:\\rt"}}, true, std::nullopt, false},
      {"elevated, least stable first", {{kChannelPreferenceVariable, "1"}}, true, std::nullopt, false},
      {"elevated, both", both, true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Counts the lookups, so that the test can tell an environment that was never read from one
    // that was read and then ignored.
    int read = 0;
    const auto plan = searchPlan(
        [&](std::string_view name) -> std::optional<std::string> {
          ++read;
          // A variable set to nothing comes back as an empty string, not as nullopt, so treating
          // empty as unset is left to searchPlan.
          const auto found = c.environment.find(name);
          return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        },
        c.elevated);
    EXPECT_EQ(plan.fixedFolder, c.fixedFolder);
    EXPECT_EQ(plan.leastStableFirst, c.leastStableFirst);
    // Holds for a process that is not elevated whatever the count; an elevated one must make no
    // lookup at all.
    EXPECT_TRUE(!c.elevated || read == 0) << "an elevated process read " << read << " variables";
  }
}

TEST(RuntimeSearch, NamesEveryOverrideInTheEnvironmentBlock) {
  const struct {
    std::wstring_view entry;
    std::optional<std::wstring_view> name;
  } cases[] = {
      {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=C:\\rt", L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"},
      {L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--remote-debugging-port=9222", L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"},
      {L"webview2_user_data_folder=C:\\x", L"webview2_user_data_folder"},  // names take any case
      {L"WEBVIEW2_=", L"WEBVIEW2_"},
      {L"WEBVIEW2X=1", std::nullopt},
      {L"WEBVIEW2", std::nullopt},
      {L"COREWEBVIEW2_MAX_INSTANCES=30", std::nullopt},
      {L"PATH=WEBVIEW2_X=1", std::nullopt},
      {L"=C:=C:\\", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry.begin(), c.entry.end()));
    EXPECT_EQ(overrideVariableName(c.entry), c.name);
  }
}

}  // namespace
}  // namespace korvalinde::webview2
