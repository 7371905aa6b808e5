/*
 * Checks how a download gets its file name: a suggested name is reduced to one plain name, and a
 * taken name gets a number. `freeName` learns what is taken through a callback, so a set stands in
 * for the folder and no disk is touched.
 */
#include "core/download_name.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/constants.hpp"

namespace korvalinde {
namespace {

TEST(DownloadName, FreeNamesAreNumberedBeforeTheExtension) {
  struct Case {
    std::set<std::string> taken;
    const char* name;
    const char* expected;
  };
  // The number goes before the last dot, whatever follows it, and the lowest free one wins: with
  // (2) taken but not (1), the result is (1).
  const Case cases[] = {
      {{}, "statement.pdf", "statement.pdf"},
      {{"statement.pdf"}, "statement.pdf", "statement (1).pdf"},
      {{"statement.pdf", "statement (1).pdf"}, "statement.pdf", "statement (2).pdf"},
      {{"statement.pdf", "statement (2).pdf"}, "statement.pdf", "statement (1).pdf"},
      {{"README"}, "README", "README (1)"},
      {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar (1).gz"},
      {{"v1.2 notes"}, "v1.2 notes", "v1 (1).2 notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(freeName(c.name, [&](const std::string& name) { return c.taken.count(name) != 0; }), c.expected);
  }
  // The search has to end without a name when nothing is ever free.
  EXPECT_EQ(freeName("a.txt", [](const std::string&) { return true; }), std::nullopt) << "every name taken";
}

TEST(DownloadName, ASuggestedNameBecomesOnePlainFileName) {
  // Only the part after the last slash or backslash counts, and leading dots go. If nothing is
  // left, the default name is used.
  const std::pair<const char*, std::string> cases[] = {
      {"statement.pdf", "statement.pdf"},
      {"../../.bashrc", "bashrc"},
      {"C:\\Users\\x\\report.doc", "report.doc"},
      {"dir/", std::string{kDefaultDownloadName}},
      {"..", std::string{kDefaultDownloadName}},
      {"", std::string{kDefaultDownloadName}},
      {"   ", std::string{kDefaultDownloadName}},
      {"a\nb\tc.txt", "a_b_c.txt"},
      {"rapport \xc3\xa9t\xc3\xa9.pdf", "rapport \xc3\xa9t\xc3\xa9.pdf"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(downloadFileName(suggested), expected) << suggested;
}

}  // namespace
}  // namespace korvalinde
