/*
 * Checks where the profile folder is placed on Windows and on Linux, and the path joining beneath
 * the Windows rule. Both platforms' rules work on text alone, with the base folder or a lookup
 * function passed in, so they run on any system. A base that is unset or unusable leads to the
 * plain relative name instead of an error.
 */
#include "core/profile.hpp"

#include <gtest/gtest.h>

#include <map>

namespace korvalinde {
namespace {

TEST(WindowsProfileFolder, JoinsAndCleansWithWindowsRules) {
  // Cleaning turns slashes into backslashes, resolves . and .. and drops repeated or trailing
  // separators. A drive root or a \\server\share prefix is a floor that .. cannot pass.
  const struct {
    const char* localAppData;
    const char* folder;
  } cases[] = {
      {R"(C:\Users\an\AppData\Local)", R"(C:\Users\an\AppData\Local\Korvalinde)"},
      {R"(C:\Users\an\AppData\Local\)", R"(C:\Users\an\AppData\Local\Korvalinde)"},
      {R"(C:\Users\an\AppData\Local\\\)", R"(C:\Users\an\AppData\Local\Korvalinde)"},
      {"C:/Users/an/AppData/Local", R"(C:\Users\an\AppData\Local\Korvalinde)"},
      {R"(C:\Users\.\an\Temp\..\AppData\Local)", R"(C:\Users\an\AppData\Local\Korvalinde)"},
      {R"(C:\..\..\x)", R"(C:\x\Korvalinde)"},  // no climbing above the root
      {"", "Korvalinde"},                       // unset: relative to the working folder
      {".", "Korvalinde"},
      {R"(..\x)", R"(..\x\Korvalinde)"},
      {"C:", "C:Korvalinde"},  // a bare drive names that drive's current folder
      {R"(C:\)", R"(C:\Korvalinde)"},
      {"\\", R"(\Korvalinde)"},
      {R"(\\server\share)", R"(\\server\share\Korvalinde)"},
      {R"(\\server\share\)", R"(\\server\share\Korvalinde)"},
      {R"(\\server\share\..)", R"(\\server\share\Korvalinde)"},
      {"//server/share/data", R"(\\server\share\data\Korvalinde)"},
      {R"(Z:\tmp\x\)", R"(Z:\tmp\x\Korvalinde)"},
      // Network paths without a share name no folder: as if unset.
      {R"(\\)", "Korvalinde"},
      {"//", "Korvalinde"},
      {R"(\\srv)", "Korvalinde"},
      {R"(\\srv\)", "Korvalinde"},
      {R"(\\srv\\share)", "Korvalinde"},
      {R"(\\\x)", "Korvalinde"},
      // A relative base stays relative, even where an element looks like a drive.
      {"./C:", R"(.\C:\Korvalinde)"},
      {"C:x/..", "C:Korvalinde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.localAppData);
    EXPECT_EQ(windowsProfileFolder(c.localAppData), c.folder);
  }
}

TEST(WindowsJoin, CleaningAResultAgainChangesNothing) {
  const struct {
    const char *base, *name, *joined;
  } cases[] = {
      {"", R"(\\srv)", R"(\\srv)"},
      {"", R"(\\srv\)", R"(\\srv)"},
      {"", R"(\\srv\\share\x)", R"(\\srv\share\x)"},
      {"", R"(\\srv\share\)", R"(\\srv\share)"},
      {"./C:", "x", R"(.\C:\x)"},
      {".", "C:x", R"(.\C:x)"},
      {R"(\\srv\share)", "Korvalinde", R"(\\srv\share\Korvalinde)"},
      {"", R"(\\)", "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " + " << c.name);
    const std::string joined = windowsJoin(c.base, c.name);
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(windowsJoin("", joined), joined);
  }
}

TEST(LinuxProfileFolder, PrefersLocalAppDataThenXdgThenHome) {
  using Environment = std::map<std::string, std::string, std::less<>>;
  // The first usable variable wins. An empty value is skipped like a missing one, and
  // XDG_DATA_HOME must also be absolute. Only HOME gets .local/share added: /h becomes
  // /h/.local/share/Korvalinde. With nothing usable the name stays relative.
  const struct {
    const char* label;
    Environment environment;
    const char* folder;
  } cases[] = {
      {"LOCALAPPDATA wins",
       {{"LOCALAPPDATA", "/tmp/l/"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
       "/tmp/l/Korvalinde"},
      {"XDG_DATA_HOME next", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}}, "/x/data/Korvalinde"},
      {"empty counts as unset",
       {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
       "/h/.local/share/Korvalinde"},
      {"relative XDG_DATA_HOME ignored", {{"XDG_DATA_HOME", "data"}, {"HOME", "/h/"}}, "/h/.local/share/Korvalinde"},
      {"root", {{"LOCALAPPDATA", "/"}}, "/Korvalinde"},
      {"nothing set", {}, "Korvalinde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Stands in for the process environment, so the test neither reads nor changes real variables.
    // It keeps unset (no value) apart from set but empty.
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      // The map's std::less<> allows a search by string_view without building a std::string.
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(linuxProfileFolder(lookup), c.folder);
  }
}

}  // namespace
}  // namespace korvalinde
