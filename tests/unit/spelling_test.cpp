// The Linux shell's spelling languages from the user's locale: a rule of
// that shell alone, platform-free, so it is tested here with the core's.
#include "gtk/spelling.hpp"

#include <map>

#include <gtest/gtest.h>

namespace korvalinde::gtk {
namespace {

// The first of LC_ALL, LC_MESSAGES and LANG that is not empty gives the locale, and LANGUAGE goes
// before it unless the locale is C, POSIX or absent. For fr_BE:en::fr_BE with en_US the empty item
// and the repeat drop out, which leaves fr_BE, en, en_US. Then nl_NL is added, as no Dutch is
// present; with nl or nl_BE in the list it is not.
TEST(SpellingLanguages, TheLocalesLanguagesThenDutch) {
  const struct {
    const char* label;
    std::map<std::string_view, std::string> environment;
    std::vector<std::string> languages;
  } cases[] = {
      {"nothing set: Dutch alone", {}, {"nl_NL"}},
      {"C locale", {{"LANG", "C.UTF-8"}}, {"nl_NL"}},
      {"POSIX locale", {{"LC_ALL", "POSIX"}}, {"nl_NL"}},
      {"a Dutch desktop", {{"LANG", "nl_NL.UTF-8"}}, {"nl_NL"}},
      {"Flemish is Dutch already", {{"LANG", "nl_BE.UTF-8"}}, {"nl_BE"}},
      {"English desktop, then Dutch", {{"LANG", "en_US.UTF-8"}}, {"en_US", "nl_NL"}},
      {"codeset and modifier dropped", {{"LANG", "de_DE.ISO-8859-15@euro"}}, {"de_DE", "nl_NL"}},
      {"LC_ALL over LC_MESSAGES over LANG",
       {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}},
       {"fr_FR", "nl_NL"}},
      {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, {"de_DE", "nl_NL"}},
      {"an empty LC_ALL does not count", {{"LC_ALL", ""}, {"LANG", "en_GB.UTF-8"}}, {"en_GB", "nl_NL"}},
      {"LANGUAGE's list first, in order, once each",
       {{"LANGUAGE", "fr_BE:en::fr_BE"}, {"LANG", "en_US.UTF-8"}},
       {"fr_BE", "en", "en_US", "nl_NL"}},
      {"LANGUAGE with Dutch in it", {{"LANGUAGE", "en_GB:nl"}, {"LANG", "en_GB.UTF-8"}}, {"en_GB", "nl"}},
      {"LANGUAGE is not heeded under C", {{"LANGUAGE", "fr_FR"}, {"LANG", "C"}}, {"nl_NL"}},
      {"nor without a locale", {{"LANGUAGE", "fr_FR"}}, {"nl_NL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Keeps unset and empty apart: an empty LC_ALL arrives as an empty string, and
    // spellingLanguages itself has to pass over it to reach LANG.
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(spellingLanguages(lookup), c.languages);
  }
}

}  // namespace
}  // namespace korvalinde::gtk
