#include "core/bridge.hpp"

#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>

#include "core/constants.hpp"
#include "core/origin.hpp"
#include "core/scripts.hpp"
#include "core/text.hpp"

namespace korvalinde {
namespace {

using nlohmann::json;

// json::parse without its filter callback: json::parse compiles nlohmann's
// second, filtering parser in as well, even when it is given no filter (6 KB
// of Korvalinde.exe). Same results, same error texts. The lexer takes a NUL
// byte for the end of the input: its callers refuse text holding one, which
// would be read as the JSON in front of the NUL.
json parseJson(std::string_view text, bool allowExceptions) {
  using Input = nlohmann::detail::iterator_input_adapter<const char*>;
  json result;
  nlohmann::detail::json_sax_dom_parser<json> builder(result, allowExceptions);
  nlohmann::detail::parser<json, Input> parser(Input(text.data(), text.data() + text.size()), nullptr, allowExceptions);
  if (!parser.sax_parse(&builder)) return json(json::value_t::discarded);
  return result;
}

// The member `name` of `object` if it is of the kind `is` asks for. One lookup
// by string_view for every name (a literal key would make one per length).
const json* member(const json& object, std::string_view name, bool (json::*is)() const noexcept) {
  const auto found = object.find(name);
  return found != object.end() && ((*found).*is)() ? &*found : nullptr;
}

std::string newToken() {
  std::random_device random;
  std::uniform_int_distribution<unsigned> hexDigit(0, 15);
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[hexDigit(random)];
  return token;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

Bridge::Answer rejected(std::uint64_t id, std::string_view error) { return {id, std::string{error}}; }

}  // namespace

Bridge::Bridge(std::string channelExpression, Clock clock)
    : channelExpression_(std::move(channelExpression)),
      clock_(std::move(clock)),
      token_(newToken()),
      relaySecret_(newToken()) {}

std::string Bridge::bind(std::string_view name, StringFunction function) {
  if (const auto bound = findFunction(name)) {
    *bound = std::move(function);
  } else {
    functions_.emplace_back(std::string{name}, std::move(function));
  }
  std::string script{kBridgeScriptTemplate};
  replaceAll(script, "@NAME@", jsonString(name));
  replaceAll(script, "@TOKEN@", jsonString(token_));
  replaceAll(script, "@RELAY@", jsonString(relaySecret_));
  replaceAll(script, "@CHANNEL@", channelExpression_);
  return script;
}

std::optional<std::vector<Bridge::Call>> Bridge::parse(std::string_view message) const {
  if (message.size() > kMaxBridgeMessageBytes || message.find('\0') != std::string_view::npos) return std::nullopt;
  const json parsed = parseJson(message, /*allowExceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const json* token = member(parsed, "token", &json::is_string);
  const json* calls = member(parsed, "calls", &json::is_array);
  if (!token || token->get_ref<const std::string&>() != token_ || !calls) return std::nullopt;
  std::vector<Call> result;
  for (const json& entry : *calls) {
    if (auto call = callOf(entry)) result.push_back(std::move(*call));
  }
  return result;
}

std::optional<Bridge::Call> Bridge::callOf(const nlohmann::json& parsed) {
  if (!parsed.is_object()) return std::nullopt;
  const json* id = member(parsed, "id", &json::is_number_unsigned);
  if (!id) return std::nullopt;
  Call call;
  call.id = id->get<std::uint64_t>();
  if (const json* name = member(parsed, "name", &json::is_string)) call.name = *name;
  if (const json* args = member(parsed, "args", &json::is_string)) call.args = *args;
  if (const json* frame = member(parsed, "frame", &json::is_boolean)) call.frame = *frame;
  if (const json* activation = member(parsed, "activation", &json::is_number_unsigned)) {
    call.activation = activation->get<std::uint64_t>();
  }
  if (const json* document = member(parsed, "document", &json::is_string)) call.document = *document;
  if (const json* origin = member(parsed, "origin", &json::is_string)) call.origin = *origin;
  return call;
}

StringFunction* Bridge::findFunction(std::string_view name) {
  for (auto& [boundName, function] : functions_) {
    if (boundName == name) return &function;
  }
  return nullptr;
}

bool Bridge::inputUnused() const {
  return unusedInput_ && clock_() - *unusedInput_ < std::chrono::milliseconds(kUserActivationMilliseconds);
}

bool Bridge::mayCall(const Call& call, std::string_view topLevelAddress) {
  if (!call.frame && isApplicationOrigin(topLevelAddress) && isApplicationOrigin(call.origin)) return true;
  if (!call.activation || !inputUnused()) return false;
  // In order of their last call: the document forgotten first is the one
  // that has not called for longest, never one that has just used an activation.
  const auto seen = std::find_if(usedActivations_.begin(), usedActivations_.end(),
                                 [&call](const auto& used) { return used.first == call.document; });
  if (seen != usedActivations_.end()) {
    if (*call.activation <= seen->second) return false;
    usedActivations_.erase(seen);
  }
  usedActivations_.emplace_back(call.document, *call.activation);
  if (usedActivations_.size() > kTrackedCallingDocuments) usedActivations_.erase(usedActivations_.begin());
  unusedInput_.reset();
  return true;
}

Bridge::Answer Bridge::dispatch(const Call& call, std::string_view topLevelAddress, WindowId from) {
  StringFunction* const function = findFunction(call.name);
  if (!function) return rejected(call.id, kUnknownFunction);
  if (!mayCall(call, topLevelAddress)) return rejected(call.id, call.name + std::string{kNeedsUserActivation});
  std::string argument;
  if (call.args.find('\0') != std::string::npos) return rejected(call.id, kNotJson);
  try {
    const json args = parseJson(call.args, /*allowExceptions=*/true);
    if (!args.is_array() || args.size() != 1) return rejected(call.id, kArgumentsMismatch);
    argument = args[0].get<std::string>();
  } catch (const json::exception& error) {
    return rejected(call.id, error.what());
  }
  try {
    (*function)(argument, from);
  } catch (const std::exception& error) {
    return rejected(call.id, error.what());
  }
  return {call.id, std::nullopt};
}

std::vector<Bridge::Answer> Bridge::handle(std::string_view message, std::string_view topLevelAddress, WindowId from) {
  std::vector<Answer> answers;
  if (const auto calls = parse(message)) {
    answers.reserve(calls->size());
    for (const Call& call : *calls) answers.push_back(dispatch(call, topLevelAddress, from));
  }
  return answers;
}

std::string Bridge::answerText(const std::vector<Answer>& answers) {
  std::string text = "[";
  for (const Answer& answer : answers) {
    if (text.size() > 1) text += ',';
    text.append("[").append(std::to_string(answer.id)).append(",");
    text.append(answer.error ? jsonString(*answer.error) : "null").append("]");
  }
  return text += ']';
}

}  // namespace korvalinde
