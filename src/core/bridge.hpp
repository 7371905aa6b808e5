// Calls from page scripts to bound native functions, carried as JSON text.
//
// Page -> native (one string):
//   {"token":"...","calls":[{"id":N,"name":"f","args":"[...]","frame":false,"activation":A,"document":"...",
//                            "origin":"..."}, ...]}
//   A document has one message on its way at a time; the calls it makes
//   meanwhile go together in the next, so a single call goes at once and a
//   page that calls without end sends few messages. "args" is the JSON text of the argument array, decoded separately
//   so that a bad argument still gets an answer for its call id. "frame" is true for a call a frame relayed through its
//   top-level document; "activation" numbers the user's activation the call was made in (null: none in effect);
//   "document" names the calling document; "origin" is its origin, as its
//   own location says, which no page can change.
// Native -> page (text):  [[N, error], ...]
//   the answers to the calls of one or more messages; error is null (the promise resolves
//   with null) or a string (it is rejected with an Error of that text).
// How the text travels is the window shell's choice, made by the channel
// expression it gives the bridge: the engine's own answer to the message
// where it has one, else a message of its own to the page. Answers are data,
// never a script the engine would have to compile for every call. The bridge
// script (bridge.js) also holds the token; messages without it are ignored.
//
// Who may call: the web application itself, that is a top-level document of
// the application's origin, always: both the engine's sender address and the
// document's own origin must be the application's (WebKitGTK reports every
// window a page opened under its opener's address). Any other document (a frame, a page of
// another origin in a window of the program) only while the user's activation
// is in effect there, once per activation: so a link the user clicks in such
// a document still opens, and nothing opens unasked. What a page reports of
// its activation is only the page's word: such a call also needs a click or
// key press that the shell itself saw in a window of the program a moment
// before (userInput), and each one lets one call through, whatever document
// or activation the calls name.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.hpp"
#include "core/shell.hpp"

namespace korvalinde {

class Bridge {
 public:
  // `channelExpression` is a JavaScript expression, evaluated at document
  // start in the top-level document, that yields a function taking the
  // function that receives the answers' text and returning the function that
  // sends a message string. `clock` says how long ago the user's input was.
  explicit Bridge(std::string channelExpression, Clock clock = std::chrono::steady_clock::now);

  // Registers `function` and returns the script that defines it in a document.
  std::string bind(std::string_view name, StringFunction function);

  // A message parsed enough to be answered.
  struct Call {
    std::uint64_t id = 0;
    std::string name;
    std::string args;  // JSON text of the argument array
    bool frame = false;
    std::optional<std::uint64_t> activation;  // none: no user activation in effect
    std::string document;
    std::string origin;  // of the calling document
  };
  // The calls of a message; nothing for a message to ignore: too large, not
  // JSON, a wrong token. A call without a usable id cannot be answered and is
  // left out.
  std::optional<std::vector<Call>> parse(std::string_view message) const;

  // How a call ended: its promise resolves with null, or is rejected with `error`.
  struct Answer {
    std::uint64_t id = 0;
    std::optional<std::string> error;
    bool operator==(const Answer&) const = default;
  };

  // The user clicked, touched or pressed a key in a window of the program at
  // `at`, as the shell saw it (not as a page says). It lets a call through
  // for less than kUserActivationMilliseconds: at that age it no longer
  // does, as the page's bridge script also has it.
  void userInput(SteadyTime at) { unusedInput_ = at; }

  // Runs the call if its sender may make it. `topLevelAddress` is what the
  // engine reports as the address of the top-level document that posted the
  // message, `from` the window it is in.
  Answer dispatch(const Call& call, std::string_view topLevelAddress, WindowId from);

  // parse + dispatch of each call: the answers, in the order of the calls.
  std::vector<Answer> handle(std::string_view message, std::string_view topLevelAddress, WindowId from);

  // The text that gives the page these answers.
  static std::string answerText(const std::vector<Answer>& answers);

  static constexpr std::string_view kArgumentsMismatch = "function arguments mismatch";
  static constexpr std::string_view kUnknownFunction = "function not found";
  static constexpr std::string_view kNotJson = "function arguments are not JSON";
  // Follows the function's name.
  static constexpr std::string_view kNeedsUserActivation =
      " refused: this page may call it only in answer to the user's click or key press";

 private:
  // Takes the call's activation and the user's input if they may be used.
  bool mayCall(const Call& call, std::string_view topLevelAddress);
  bool inputUnused() const;  // a press of the user's still lets a call through
  StringFunction* findFunction(std::string_view name);

  std::string channelExpression_;
  Clock clock_;
  std::string token_;
  std::string relaySecret_;  // between a frame's bridge script and its top-level document's
  // The last activation used by each of the documents that called most
  // recently, the latest last.
  std::vector<std::pair<std::string, std::uint64_t>> usedActivations_;
  // The user's last press, until a call takes it.
  std::optional<SteadyTime> unusedInput_;
  // A program binds a handful of functions: a list is all the lookup needs.
  std::vector<std::pair<std::string, StringFunction>> functions_;
};

}  // namespace korvalinde
