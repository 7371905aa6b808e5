/*
 * Turns the locale variables into an ordered list of dictionary names. The locale is settled
 * first: when it comes out empty (unset, C or POSIX), LANGUAGE is never read and Dutch is the
 * whole list.
 */
#include "gtk/spelling.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace korvalinde::gtk {
namespace {

constexpr std::string_view kDutch = "nl_NL";

// "de_DE.UTF-8@euro" names the dictionary "de_DE"; C and POSIX name none.
std::string dictionaryName(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  // Compared after the cut, so "C.UTF-8" names no dictionary either.
  if (locale == "C" || locale == "POSIX") return {};
  return std::string{locale};
}

std::string localeOf(const EnvironmentLookup& environment) {
  for (const std::string_view name : std::array<std::string_view, 3>{"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = environment(name);
    // A variable set to nothing counts as unset, and the next one decides.
    if (value && !value->empty()) return *value;
  }
  return {};
}

bool isDutch(std::string_view language) { return language.substr(0, 3) == "nl_" || language == "nl"; }

}  // namespace

std::vector<std::string> spellingLanguages(const EnvironmentLookup& environment) {
  const std::string locale = dictionaryName(localeOf(environment));
  std::vector<std::string> languages;
  const auto add = [&languages](std::string language) {
    if (language.empty() || std::find(languages.begin(), languages.end(), language) != languages.end()) return;
    languages.push_back(std::move(language));
  };
  if (!locale.empty()) {
    const std::string list = environment("LANGUAGE").value_or("");
    // For "de:en" the pieces start at 0 and 3; the last end is clamped to 5, so start becomes 6
    // and the loop ends. Empty pieces are dropped by add.
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      add(dictionaryName(std::string_view{list}.substr(start, end - start)));
      start = end + 1;
    }
    add(locale);
  }
  // "nl_BE" is enough to keep "nl_NL" out.
  if (std::none_of(languages.begin(), languages.end(), isDutch)) add(std::string{kDutch});
  return languages;
}

}  // namespace korvalinde::gtk
