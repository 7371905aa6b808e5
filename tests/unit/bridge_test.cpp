#include "core/bridge.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "core/constants.hpp"
#include "manual_clock.hpp"

namespace korvalinde {
namespace {

using nlohmann::json;

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bindScript = bridge.bind("klOpenExternal", [this](const std::string& address, WindowId from) {
      if (address == "throw") throw std::runtime_error("kapot");
      calls.push_back(address);
      callers.push_back(from);
    });
    // The shipped script holds each filled-in value in parentheses; the
    // token is the secret assigned to a name, the relay's is added to a text.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(bindScript, match, std::regex{R"re(=\("([0-9a-f]{32})"\))re"}));
    token = match[1];
  }

  // What the page's bridge sends for one call with these arguments.
  std::string message(std::uint64_t id, const json& args, std::string_view name = "klOpenExternal") const {
    // The arguments are JSON inside JSON: `args` travels as a string that is parsed on its own.
    // For {"x"} the call holds the text ["x"], not a list, which is why broken arguments can still
    // get an answer under a readable id.
    return withToken({{"id", id}, {"name", name}, {"args", args.dump()}});
  }
  // A call of the application's own document unless it says otherwise.
  std::string withToken(json call) const {
    // An origin already given is kept, so a test can name another one. The object check comes
    // first because setting a key on a JSON string or number throws.
    if (call.is_object() && !call.contains("origin")) call["origin"] = kApplicationAddress;
    return json{{"token", token}, {"calls", json::array({call})}}.dump();
  }

  ManualClock clock;
  Bridge bridge{"function (receive) { return post; }", clock.function()};
  std::string bindScript;
  std::string token;
  std::vector<std::string> calls;
  std::vector<WindowId> callers;
};

constexpr WindowId kWindow{7};

TEST_F(BridgeTest, BindScriptDefinesTheFunctionWithTheShellsChannel) {
  EXPECT_NE(bindScript.find(R"(=("klOpenExternal");)"), std::string::npos);
  EXPECT_NE(bindScript.find("function (receive) { return post; }"), std::string::npos);
  EXPECT_NE(bindScript.find("__korvalindeBridge"), std::string::npos);
  EXPECT_EQ(bindScript.find('@'), std::string::npos) << "a placeholder was left in the script";
}

TEST_F(BridgeTest, RunsTheFunctionAndResolvesWithNull) {
  EXPECT_EQ(bridge.handle(message(7, {"https://e.org/x"}), kApplicationAddress, kWindow),
            (std::vector<Bridge::Answer>{{7, std::nullopt}}));
  EXPECT_EQ(calls, std::vector<std::string>{"https://e.org/x"});
  EXPECT_EQ(callers, std::vector<WindowId>{kWindow});  // the window the page's call came from
}

// A refusal's text is ours where the bridge words it; where the JSON library
// refused the arguments, its words are its own.
TEST_F(BridgeTest, RejectsCallsThatDoNotFitTheFunction) {
  const std::optional<std::string> library;  // refused, whatever the library says
  const struct {
    const char* label;
    std::string message;
    std::optional<std::string> error;  // the rejection's text
  } cases[] = {
      {"no argument", message(1, json::array()), "function arguments mismatch"},
      {"two arguments", message(2, {"https://a.b", "https://c.d"}), "function arguments mismatch"},
      {"a number", message(3, {42}), library},
      {"an object", message(4, {{{"href", "https://a.b"}}}), library},
      {"null", message(5, {nullptr}), library},
      {"unknown function", message(6, {"x"}, "klOther"), "function not found"},
      {"lone surrogate", withToken({{"id", 8}, {"name", "klOpenExternal"}, {"args", R"(["\ud800"])"}}), library},
      {"args not JSON", withToken({{"id", 9}, {"name", "klOpenExternal"}, {"args", "[1,"}}), library},
      // Read only up to the NUL, this would be ["x"].
      {"args with a NUL and more after the JSON",
       withToken({{"id", 11}, {"name", "klOpenExternal"}, {"args", std::string{"[\"x\"]\0]", 7}}}),
       "function arguments are not JSON"},
      {"function throws", message(10, {"throw"}), "kapot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto answers = bridge.handle(c.message, kApplicationAddress, kWindow);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].error.has_value());
    if (c.error) {
      EXPECT_EQ(*answers[0].error, *c.error);
    } else {
      EXPECT_FALSE(answers[0].error->empty());
    }
    EXPECT_TRUE(calls.empty()) << "the function ran";
  }
}

// Calls made while a message was on its way arrive together; each gets its
// own answer, in order, and one that cannot be answered is left out.
TEST_F(BridgeTest, AnswersEveryCallOfAMessageInOrder) {
  const std::string app{kApplicationAddress};
  const json message = {
      {"token", token},
      {"calls",
       {{{"id", 3}, {"name", "klOpenExternal"}, {"args", R"(["https://e.org/1"])"}, {"origin", app}},
        {{"id", 4}, {"name", "klOpenExternal"}, {"args", "[]"}, {"origin", app}},
        {{"name", "klOpenExternal"}, {"args", R"(["https://e.org/no-id"])"}, {"origin", app}},
        {{"id", 5}, {"name", "klOpenExternal"}, {"args", R"(["https://e.org/2"])"}, {"origin", app}}}}};
  EXPECT_EQ(bridge.handle(message.dump(), kApplicationAddress, kWindow),
            (std::vector<Bridge::Answer>{
                {3, std::nullopt}, {4, std::string{Bridge::kArgumentsMismatch}}, {5, std::nullopt}}));
  EXPECT_EQ(calls, (std::vector<std::string>{"https://e.org/1", "https://e.org/2"}));
}

// A message is read as it would be as a document: a member named twice
// counts as its last value, and what lies inside another member is not the
// message's or the call's own.
TEST_F(BridgeTest, ReadsAMessageAsADocument) {
  const std::string t = json(token).dump();
  const std::string own = R"("name":"klOpenExternal","args":)" + json(R"(["https://e.org/x"])").dump() +
                          R"(,"origin":)" + json(std::string{kApplicationAddress}).dump();
  const auto message = [&](const std::string& list) { return R"({"token":)" + t + R"(,"calls":[)" + list + "]}"; };
  const struct {
    const char* label;
    std::string message;
    std::vector<Bridge::Answer> answers;
  } cases[] = {
      {"an id given twice", message(R"({"id":1,"id":2,)" + own + "}"), {{2, std::nullopt}}},
      {"an id given again as text", message(R"({"id":1,)" + own + R"(,"id":"1"})"), {}},
      {"a name given again as a number",
       message(R"({"id":3,)" + own + R"(,"name":7})"),
       {{3, std::string{Bridge::kUnknownFunction}}}},
      {"the token given again, wrong", R"({"token":)" + t + R"(,"token":"0","calls":[{"id":4,)" + own + "}]}", {}},
      {"a wrong token, then the right one",
       R"({"token":"0","token":)" + t + R"(,"calls":[{"id":5,)" + own + "}]}",
       {{5, std::nullopt}}},
      {"the calls given twice",
       R"({"token":)" + t + R"(,"calls":[{"id":6,)" + own + R"(}],"calls":[{"id":7,)" + own + "}]}",
       {{7, std::nullopt}}},
      {"a call's members inside one of its members",
       message(R"({"id":8,)" + own + R"(,"extra":{"id":9,"name":"klOther","args":"[]"}})"),
       {{8, std::nullopt}}},
      {"calls inside another member of the message",
       R"({"token":)" + t + R"(,"other":{"calls":[{"id":10,)" + own + R"(}]},"calls":[{"id":11,)" + own + "}]}",
       {{11, std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(bridge.handle(c.message, kApplicationAddress, kWindow), c.answers);
  }
}

TEST_F(BridgeTest, NulInsideTheStringReachesTheFunctionIntact) {
  // Whether such text may be opened is the opener's decision, not the bridge's.
  ASSERT_EQ(bridge.handle(message(1, {std::string{"https://a\0b", 11}}), kApplicationAddress, kWindow).size(), 1u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].size(), 11u);
}

TEST_F(BridgeTest, IgnoresMessagesThatCannotBeAnswered) {
  const std::string valid = message(1, {"https://a.b"});
  const json call = {{"id", 1}, {"name", "klOpenExternal"}, {"args", R"(["https://a.b"])"}};
  const struct {
    const char* label;
    std::string message;
  } cases[] = {
      {"not JSON", "klOpenExternal('https://a.b')"},
      {"empty", ""},
      {"not an object", R"([1,"klOpenExternal"])"},
      {"no id", withToken({{"name", "klOpenExternal"}, {"args", R"(["https://a.b"])"}})},
      {"negative id", withToken({{"id", -1}, {"name", "klOpenExternal"}, {"args", R"(["https://a.b"])"}})},
      {"id as text", withToken({{"id", "1"}, {"name", "klOpenExternal"}, {"args", R"(["https://a.b"])"}})},
      {"a call that is no object", json{{"token", token}, {"calls", {"klOpenExternal"}}}.dump()},
      {"calls not a list", json{{"token", token}, {"calls", call}}.dump()},
      {"no calls", json{{"token", token}}.dump()},
      {"no token (a frame or a hand-made message)", json{{"calls", {call}}}.dump()},
      {"wrong token", json{{"token", std::string(32, '0')}, {"calls", {call}}}.dump()},
      {"the token inside the call", json{{"calls", {{{"token", token}, {"id", 1}}}}}.dump()},
      {"too large", message(1, {std::string(kMaxBridgeMessageBytes, 'a')})},
      {"truncated", valid.substr(0, valid.size() - 1)},
      {"NUL and junk after the message", valid + std::string{"\0junk", 5}},
      {"NUL inside the message", valid.substr(0, 10) + std::string{"\0", 1} + valid.substr(10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(bridge.handle(c.message, kApplicationAddress, kWindow), std::vector<Bridge::Answer>{});
  }
  EXPECT_TRUE(calls.empty());
}

// One rule for every sender: the application's own top-level documents may
// always call; any other document once per user activation, never without.
TEST_F(BridgeTest, OnlyTheApplicationCallsWithoutTheUsersActivation) {
  const std::string app{kApplicationAddress};
  const std::string foreign = "https://sign-in.example.org/login?next=1";
  const std::string refused = std::string{"klOpenExternal"} + std::string{Bridge::kNeedsUserActivation};
  const struct {
    const char* label;
    std::string sender;  // the top-level address the engine reports
    bool frame;
    std::optional<std::uint64_t> activation;
    const char* document;
    bool honoured;
    std::string origin = "";  // the document's own; none given: the sender's
  } steps[] = {
      {"the application, no activation", app + "/inbox?id=4", false, std::nullopt, "app", true},
      {"the application again, still none", app, false, std::nullopt, "app", true},
      {"the application with an activation", app, false, 1, "app", true},
      {"the application, same activation again", app, false, 1, "app", true},
      {"a page of another origin, no activation", foreign, false, std::nullopt, "foreign", false},
      {"a page of another origin, activation 3", foreign, false, 3, "foreign", true},
      {"the same activation again", foreign, false, 3, "foreign", false},
      {"an older one", foreign, false, 2, "foreign", false},
      {"the next activation", foreign, false, 4, "foreign", true},
      {"a frame in the application, no activation", app, true, std::nullopt, "frame", false},
      {"a frame in the application, activation 1", app, true, 1, "frame", true},
      {"that frame, same activation", app, true, 1, "frame", false},
      {"another frame, its own activation 1", app, true, 1, "other frame", true},
      {"sender unknown", "", false, std::nullopt, "unknown", false},
      {"a look-alike host", "https://127.0.0.2/", false, std::nullopt, "look-alike", false},
      // WebKitGTK gives the messages of a window the application opened the
      // opener's address, also once that window's page has moved elsewhere.
      {"another origin under the application's address", app, false, std::nullopt, "moved", false, foreign},
      {"the same with an activation", app, false, 1, "moved", true, foreign},
      {"no origin of its own", app, false, std::nullopt, "no origin", false, "none"},
  };
  std::uint64_t id = 100;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    ++id;
    json m = json::parse(message(id, {"https://e.org/" + std::to_string(id)}));
    json& call = m["calls"][0];
    call["frame"] = step.frame;
    call["activation"] = step.activation ? json(*step.activation) : json(nullptr);
    call["document"] = step.document;
    if (step.origin == "none") {
      call.erase("origin");
    } else {
      call["origin"] = step.origin.empty() ? step.sender : step.origin;
    }
    bridge.userInput(clock.now);  // what the page reports is what is tried here
    const std::size_t before = calls.size();
    EXPECT_EQ(bridge.handle(m.dump(), step.sender, kWindow),
              (std::vector<Bridge::Answer>{{id, step.honoured ? std::nullopt : std::optional{refused}}}));
    EXPECT_EQ(calls.size(), before + (step.honoured ? 1 : 0));
  }
}

// A document keeps its place among the remembered ones by calling: after
// any number of other documents, its last activation is still used up.
TEST_F(BridgeTest, ADocumentThatKeepsCallingIsNotForgotten) {
  std::uint64_t id = 0;
  const auto call = [&](const std::string& document, std::uint64_t activation) {
    json m = json::parse(message(++id, {"https://e.org/x"}));
    m["calls"][0].update({{"frame", true}, {"activation", activation}, {"document", document}});
    bridge.userInput(clock.now);
    return !bridge.handle(m.dump(), kApplicationAddress, kWindow).at(0).error.has_value();
  };
  const struct {
    const char* label;
    std::size_t othersBefore;  // other documents that call first, one activation each
    std::uint64_t activation;
    bool honoured;
  } steps[] = {
      {"the document's first activation", 0, 1, true},
      {"its next, after all but one of the remembered others", kTrackedCallingDocuments - 1, 2, true},
      {"that one again, after as many more", kTrackedCallingDocuments - 1, 2, false},
      {"its next", 0, 3, true},
  };
  std::size_t others = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    for (std::size_t i = 0; i < step.othersBefore; ++i) ASSERT_TRUE(call("other " + std::to_string(++others), 1));
    EXPECT_EQ(call("kept", step.activation), step.honoured);
  }
}

// A page says what it likes of its activation and its documents; what the
// shell saw decides: one click or key press lets one such call through.
TEST_F(BridgeTest, OneUserInputLetsOneCallThroughWhateverThePageReports) {
  using std::chrono::milliseconds;
  const auto now = [this] { return clock.now; };
  const std::string foreign = "https://ads.example.net/";
  std::uint64_t id = 0;
  const auto call = [&](const std::string& sender, bool frame, std::uint64_t activation, const std::string& document) {
    json m = json::parse(message(++id, {"https://e.org/x"}));
    m["calls"][0].update({{"frame", frame}, {"activation", activation}, {"document", document}, {"origin", sender}});
    return !bridge.handle(m.dump(), sender, kWindow).at(0).error.has_value();
  };
  const std::string app{kApplicationAddress};
  EXPECT_FALSE(call(foreign, false, 1, "a")) << "no input seen yet";
  bridge.userInput(now());
  EXPECT_TRUE(call(foreign, false, 1, "a"));
  EXPECT_FALSE(call(foreign, false, 2, "b")) << "a new document with a new activation, same input";
  EXPECT_FALSE(call(app, true, 7, "c")) << "a frame, same input";
  EXPECT_TRUE(call(app, false, 0, "app")) << "the application needs none";
  bridge.userInput(now());
  EXPECT_TRUE(call(app, false, 0, "app"));
  EXPECT_TRUE(call(foreign, false, 3, "d")) << "the application's call did not use the input";
  bridge.userInput(now() - milliseconds(kUserActivationMilliseconds + 100));
  EXPECT_FALSE(call(foreign, false, 4, "e")) << "an input too long ago";
  bridge.userInput(now() - milliseconds(kUserActivationMilliseconds - 1000));
  EXPECT_TRUE(call(foreign, false, 5, "f"));
  // Several calls in one message: the first takes the input.
  bridge.userInput(now());
  json m = json::parse(message(++id, {"https://e.org/1"}));
  m["calls"].push_back(m["calls"][0]);
  m["calls"][1]["id"] = ++id;
  m["calls"][0].update({{"frame", true}, {"activation", 9}, {"document", "g"}});
  m["calls"][1].update({{"frame", true}, {"activation", 9}, {"document", "h"}});
  const auto answers = bridge.handle(m.dump(), app, kWindow);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].error.has_value());
  EXPECT_TRUE(answers[1].error.has_value());
}

// The user's input lets a call through for less than the activation period,
// on the native side as in the page's bridge script.
TEST_F(BridgeTest, AUserInputCountsUntilTheActivationPeriodIsOver) {
  using std::chrono::milliseconds;
  const milliseconds period{kUserActivationMilliseconds};
  const struct {
    milliseconds after;
    bool honoured;
  } cases[] = {{period - milliseconds{1}, true}, {period, false}, {period + milliseconds{1}, false}};
  std::uint64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after.count());
    bridge.userInput(clock.now);
    clock.now += c.after;
    json m = json::parse(message(++id, {"https://e.org/x"}));
    m["calls"][0].update({{"frame", true}, {"activation", id}, {"document", "frame"}});
    EXPECT_EQ(!bridge.handle(m.dump(), kApplicationAddress, kWindow).at(0).error.has_value(), c.honoured);
  }
}

// What the page's bridge script reads: JSON it can parse whatever bytes an
// error text holds (a decoder's message can quote bytes that are not UTF-8).
TEST(Bridge, AnswerTextIsJsonThePageCanRead) {
  EXPECT_EQ(Bridge::answerText({}), "[]");
  // The largest 64-bit id must come out digit for digit. Passing through a double would round it
  // to 18446744073709551616.
  EXPECT_EQ(Bridge::answerText({{1, std::nullopt}, {18446744073709551615u, "a\"b\nc"}}),
            R"([[1,null],[18446744073709551615,"a\"b\nc"]])");
  // The length of 20 is given because the text holds a NUL, at which a plain C string would end.
  const std::string text = Bridge::answerText({{2, std::string{"bad \xff byte and \0 NUL", 20}}});
  EXPECT_EQ(text.find('\0'), std::string::npos);
  // The invalid byte becomes U+FFFD and the NUL an escape. Parsed values are compared, so the test
  // does not fix how the characters are written in the text.
  EXPECT_EQ(json::parse(text), json::parse(R"([[2,"bad \ufffd byte and \u0000 NUL"]])"));
}

TEST(Bridge, EachBridgeHasItsOwnToken) {
  Bridge first{"s"}, second{"s"};
  EXPECT_NE(first.bind("f", [](const std::string&, WindowId) {}),
            second.bind("f", [](const std::string&, WindowId) {}));
}

}  // namespace
}  // namespace korvalinde
