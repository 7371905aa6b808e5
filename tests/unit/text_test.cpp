/*
 * Checks the conversions between UTF-8 and UTF-16, the writing of text as a JSON string literal
 * and the building of a popup's title. The cases into UTF-16 run as separate parameterised tests,
 * while the JSON and title tables are each looped over inside one test. Malformed bytes are
 * expected to come out as U+FFFD, but a NUL makes the conversion to UTF-16 yield nothing at all.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <cctype>

#include <nlohmann/json.hpp>

namespace korvalinde {
namespace {

struct U16Case {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

// GoogleTest finds this by argument-dependent lookup and shows the label when a case fails,
// instead of the struct's raw bytes.
void PrintTo(const U16Case& c, std::ostream* out) { *out << c.label; }

class U16Test : public ::testing::TestWithParam<U16Case> {};

TEST_P(U16Test, ConvertsAsWindowsCallsNeed) {
  const auto& c = GetParam();
  const auto converted = u16(c.utf8);
  // Stops here on an empty result, since dereferencing it below would be undefined.
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(*converted, c.utf16);
  EXPECT_EQ(converted->c_str()[converted->size()], u'\0');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, U16Test,
    ::testing::Values(U16Case{"empty gives only the terminator", "", u""},
                      U16Case{"ascii", "https://a.b/?q=1", u"https://a.b/?q=1"},
                      U16Case{"two-byte", "\xC3\xA9", u"\u00E9"}, U16Case{"three-byte", "\xE2\x82\xAC", u"\u20AC"},
                      U16Case{"four-byte becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      U16Case{"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                      U16Case{"surrogate in UTF-8 form is one unit", "a\xED\xA0\x80z",
                              std::u16string{u'a', char16_t{0xD800}, u'z'}},
                      U16Case{"low surrogate form", "\xED\xBF\xBF", std::u16string{char16_t{0xDFFF}}},
                      U16Case{"lone continuation byte", "a\x80z", u"a\uFFFDz"},
                      U16Case{"every stray byte replaced", "\xFF\xFE", u"\uFFFD\uFFFD"},
                      U16Case{"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      U16Case{"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      U16Case{"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      U16Case{"truncated at the end", "ok\xE2\x82", u"ok\uFFFD\uFFFD"},
                      U16Case{"truncated before ascii", "\xE2\x82z", u"\uFFFD\uFFFDz"},
                      U16Case{"Dutch text",
                              "ge\xC3\xAF"
                              "nstalleerd",
                              u"ge\u00EFnstalleerd"}),
    [](const ::testing::TestParamInfo<U16Case>& param) {
      // Test names may hold only letters, digits and underscores, so "two-byte" becomes
      // "two_byte"; labels must still differ after that.
      std::string name;
      for (const char c : std::string{param.param.label}) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(U16, TextWithNulYieldsNothing) {
  // The length is given because a view made from the bare literal would end at the NUL.
  EXPECT_FALSE(u16(std::string_view{"https://a\0b", 11}).has_value());
  EXPECT_FALSE(u16(std::string_view{"\0", 1}).has_value());
}

TEST(U8, RoundTripsAndReplacesUnpairedSurrogates) {
  EXPECT_EQ(u8(u"https://\u00E9\U0001F600"), "https://\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(u8(std::u16string{u'a', char16_t{0xD800}, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  // Low before high is no pair, so each unit is replaced by its own three bytes.
  EXPECT_EQ(u8(std::u16string{char16_t{0xDC00}, char16_t{0xD800}}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(u8(u""), "");
}

// What a page reads back from the JSON text: the same text, with what is not
// UTF-8 replaced, and never a literal that ends early or fails to parse.
TEST(JsonString, ReadsBackAsTheTextInValidUtf8) {
  struct Case {
    const char* label;
    std::string text;
    std::string readBack;
  };
  // Unlike in u16, a surrogate's three bytes become a single U+FFFD here. The length of 10 takes
  // in the literal's closing NUL, so one NUL sits inside the text and one at its end.
  const Case cases[] = {
      {"plain", "function not found", "function not found"},
      {"quotes and backslashes", R"(a "b" \c\)", R"(a "b" \c\)"},
      {"control characters and NUL", std::string{"t\tn\n\x01z\0e\x1f", 10}, std::string{"t\tn\n\x01z\0e\x1f", 10}},
      {"a script's end of line stays inside", "\xE2\x80\xA8", "\xE2\x80\xA8"},
      {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a stray byte", "bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"truncated at the end", "ok\xE2\x82", "ok\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate code point", "a\xED\xA0\x80z", "a\xEF\xBF\xBDz"},
  };
  for (const auto& c : cases) {
    const std::string literal = jsonString(c.text);
    // With exceptions off, a literal that fails to parse gives a discarded value, which the
    // is_string check reports with its label.
    const auto parsed = nlohmann::json::parse(literal, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(parsed.is_string()) << c.label << ": " << literal;
    EXPECT_EQ(parsed.get<std::string>(), c.readBack) << c.label;
  }
  EXPECT_EQ(jsonString("a\"\\\x01"), R"("a\"\\\u0001")");
}

// Each run of whitespace and control characters, DEL included, becomes one space, and none stays
// at the ends. If nothing is left, the program's name stands without the dash.
TEST(PopupTitle, ThePagesTitleOnOneLineThenTheProgramsName) {
  const struct {
    const char* pageTitle;
    const char* title;
  } cases[] = {
      {"Notitie 3", "Notitie 3 – Korvalinde"},
      {"", "Korvalinde"},
      {" \t\n ", "Korvalinde"},
      {"  Rapport\n\tQ3 \r\n", "Rapport Q3 – Korvalinde"},
      {"a\x7f\x01"
       "b",
       "a b – Korvalinde"},
      {"Café – menu", "Café – menu – Korvalinde"},
  };
  for (const auto& c : cases) EXPECT_EQ(popupTitle(c.pageTitle), c.title) << c.pageTitle;
}

}  // namespace
}  // namespace korvalinde
