// Calls from page scripts to bound native functions, carried as JSON text.
//
// Page -> native (one string):  {"id":N,"name":"f","args":"[...]","token":"..."}
//   "args" is the JSON text of the argument array, decoded separately so that
//   a bad argument still gets an answer for its call id.
// Native -> page (a script):    window.__korvalindeBridge.settle(N, error, result)
//   error is null or a string, result is the function's result as JSON.
// The bridge script hands each document a send function chosen by the window
// shell. Only the top-level document gets the token; calls from frames are
// refused in the page and messages without the token are ignored here.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "shell.hpp"

namespace korvalinde {

class Bridge {
 public:
  // `sendExpression` is a JavaScript expression, evaluated at document start,
  // that yields a function taking the message string.
  explicit Bridge(std::string sendExpression);

  // Registers `function` and returns the script that defines it in a document.
  std::string bind(std::string_view name, StringFunction function);

  // A message parsed enough to be answered.
  struct Call {
    std::uint64_t id = 0;
    std::string name;
    std::string args;  // JSON text of the argument array
  };
  // Nothing for a message to ignore: too large, not JSON, no id, a wrong token.
  std::optional<Call> parse(std::string_view message) const;

  // Runs the call and returns the script that settles its promise.
  std::string dispatch(const Call& call);

  // parse + dispatch.
  std::optional<std::string> handle(std::string_view message);

  static constexpr std::string_view kArgumentsMismatch = "function arguments mismatch";
  static constexpr std::string_view kUnknownFunction = "function not found";

 private:
  std::string sendExpression_;
  std::string token_;
  std::map<std::string, StringFunction, std::less<>> functions_;
};

}  // namespace korvalinde
