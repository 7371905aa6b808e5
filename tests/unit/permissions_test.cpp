/*
 * Covers the wording of permission questions and the store of remembered answers. An answer is
 * kept under its origin and a single permission, written out by text() as one line each and read
 * back by parse(). Reading is strict: a line that does not fit the format exactly is dropped and
 * the rest still count. remember() applies the same care on the way in, so that what is stored can
 * be read again.
 */
#include "core/permissions.hpp"

#include <gtest/gtest.h>

namespace korvalinde {
namespace {

using enum Permission;

TEST(Permissions, TheQuestionNamesTheSiteAndWhatItAsks) {
  const std::string site = "https://app.example";
  EXPECT_EQ(permissionQuestion(site, {notifications}), "Mag https://app.example je meldingen sturen?");
  EXPECT_EQ(permissionQuestion(site, {geolocation}), "Mag https://app.example je locatie zien?");
  EXPECT_EQ(permissionQuestion(site, {camera}), "Mag https://app.example je camera gebruiken?");
  EXPECT_EQ(permissionQuestion(site, {microphone}), "Mag https://app.example je microfoon gebruiken?");
  // Permissions asked together make one question, their nouns joined by "en", rather than one
  // question each.
  EXPECT_EQ(permissionQuestion(site, {camera, microphone}),
            "Mag https://app.example je camera en microfoon gebruiken?");
  EXPECT_EQ(permissionQuestion(site, {screen}), "Mag https://app.example je scherm delen?");
}

TEST(Permissions, AnswersArePerOriginAndPermissionAndSurviveTheirFile) {
  PermissionAnswers answers;
  EXPECT_TRUE(answers.remember("https://app.example", {notifications}, true));
  EXPECT_TRUE(answers.remember("https://app.example", {geolocation}, false));
  EXPECT_TRUE(answers.remember("https://app.example:8443", {notifications}, false));
  // One answer to a joint request is stored for each permission in it, which is why camera alone
  // is found allowed further down.
  EXPECT_TRUE(answers.remember("https://app.example", {camera, microphone}, true));
  // The result tells whether the stored answers changed, so repeating an answer gives false just
  // as a refused one does.
  EXPECT_FALSE(answers.remember("https://app.example", {notifications}, true));  // the same again
  EXPECT_FALSE(answers.remember("https://app.example", {screen}, true));         // asked each time

  const PermissionAnswers read = PermissionAnswers::parse(answers.text());
  // Writing, reading and writing again must give the same text, or answers would drift each time
  // the file is saved.
  EXPECT_EQ(read.text(), answers.text());
  EXPECT_EQ(read.answer("https://app.example", {notifications}), true);
  // A stored refusal is false, while no stored answer is std::nullopt. The two never compare
  // equal, so this line fails if the refusal was lost.
  EXPECT_EQ(read.answer("https://app.example", {geolocation}), false);
  EXPECT_EQ(read.answer("https://app.example:8443", {notifications}), false);
  // Scheme and port belong to the key: http and port 8443 do not share the answer given for https
  // on the default port.
  EXPECT_EQ(read.answer("http://app.example", {notifications}), std::nullopt);
  EXPECT_EQ(read.answer("https://app.example", {camera, microphone}), true);
  EXPECT_EQ(read.answer("https://app.example", {camera}), true);
  EXPECT_EQ(read.answer("https://app.example", {screen}), std::nullopt);
  EXPECT_EQ(read.notificationOrigins(true), (std::vector<std::string>{"https://app.example"}));
  EXPECT_EQ(read.notificationOrigins(false), (std::vector<std::string>{"https://app.example:8443"}));

  // A changed answer replaces the old one; a request whose parts disagree is asked again.
  PermissionAnswers changed = read;
  EXPECT_TRUE(changed.remember("https://app.example", {microphone}, false));
  // Camera is still allowed and microphone is now denied, so the pair has no single answer.
  EXPECT_EQ(changed.answer("https://app.example", {camera, microphone}), std::nullopt);
  EXPECT_EQ(PermissionAnswers::parse(changed.text()).answer("https://app.example", {microphone}), false);
}

TEST(Permissions, LinesThatCannotBeReadAreLeftOut) {
  // A line is a verb, a permission and an origin with one space between them. Dropped here are a
  // missing or extra field, an unknown verb or permission, screen (never remembered), a path after
  // the origin, a missing scheme or host, and doubled spaces with a carriage return. The last line
  // counts although no newline ends it.
  const PermissionAnswers answers = PermissionAnswers::parse(
      "allow notifications https://good.example\n"
      "deny notifications https://good.example\n"  // a later answer wins
      "allow geolocation\n"
      "perhaps camera https://app.example\n"
      "allow teleport https://app.example\n"
      "allow screen https://app.example\n"
      "allow camera https://app.example/path\n"
      "allow camera app.example\n"
      "allow camera https://\n"
      "allow microphone https://a.example extra\n"
      "\n"
      "allow  camera   https://spaced.example\r\n"
      "allow microphone https://last.example");
  EXPECT_EQ(answers.text(),
            "deny notifications https://good.example\n"
            "allow microphone https://last.example\n");
  EXPECT_EQ(PermissionAnswers::parse("").text(), "");
  // The explicit length keeps the NUL inside the view. A view made from the bare literal would
  // stop before it and the test would no longer try that character.
  EXPECT_EQ(PermissionAnswers::parse(std::string_view{"allow camera https://a\0b.example", 31}).text(), "");
}

TEST(Permissions, OriginsThatWouldBreakTheFileAreNotKept) {
  PermissionAnswers answers;
  // Stored as it stands, this origin would become two lines, the second allowing the camera for
  // another site. The space in the next one would read back as an extra field.
  EXPECT_FALSE(answers.remember("https://a.example\nallow camera https://b.example", {notifications}, true));
  EXPECT_FALSE(answers.remember("https://a.example x", {notifications}, true));
  EXPECT_FALSE(answers.remember("null", {notifications}, true));  // an opaque origin
  EXPECT_EQ(answers.text(), "");
}

}  // namespace
}  // namespace korvalinde
