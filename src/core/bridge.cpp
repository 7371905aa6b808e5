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

// What the bridge reads of a JSON text, event by event, from nlohmann's
// parser: no document in between, whose objects (each a std::map) and
// arrays the bridge would only look into once (11.5 KB of Korvalinde.exe).
// Both of the bridge's texts are read through this one class, so the parser
// is compiled once. The lexer takes a NUL byte for the end of the input: the
// callers refuse text holding one, which would be read as the JSON in front
// of the NUL.
class JsonReader : public nlohmann::json_sax<json> {
 public:
  // Reads `text` whole; false if it is not JSON, and error() says why, in the
  // JSON library's words.
  bool read(std::string_view text) {
    using Input = nlohmann::detail::iterator_input_adapter<const char*>;
    nlohmann::detail::parser<json, Input> parser(Input(text.data(), text.data() + text.size()), nullptr,
                                                 /*allow_exceptions_=*/false);
    return parser.sax_parse(static_cast<nlohmann::json_sax<json>*>(this));
  }
  const std::string& error() const { return error_; }

  enum class Kind { null, boolean, number, string, object, array };
  // The words JSON values are called by in the JSON library's messages.
  static const char* nameOf(Kind kind) {
    constexpr const char* kNames[] = {"null", "boolean", "number", "string", "object", "array"};
    return kNames[static_cast<int>(kind)];
  }

 protected:
  struct Value {
    explicit Value(Kind read) : kind(read) {}
    Kind kind;
    bool boolean = false;
    std::optional<std::uint64_t> unsignedNumber;  // a number that is a whole one, 0 or more
    std::string* text = nullptr;                  // a string's, which may be moved from
  };
  // A value at `depth` (0: the text's own value, 1: one inside it, ...); an
  // object's or array's comes before the values inside it.
  virtual void value(const Value& read, std::size_t depth) = 0;
  // The name of the next member of the object the values at `depth` are in.
  virtual void member(std::string& name, std::size_t depth) = 0;
  // The object or array that was a value at `depth` ends.
  virtual void end(std::size_t depth) = 0;

 private:
  bool scalar(const Value& read) {
    value(read, depth_);
    return true;
  }
  bool open(Kind kind) {
    value(Value{kind}, depth_++);
    return true;
  }
  bool close() {
    end(--depth_);
    return true;
  }
  bool null() final { return scalar(Value{Kind::null}); }
  bool boolean(bool read) final {
    Value event{Kind::boolean};
    event.boolean = read;
    return scalar(event);
  }
  bool number_integer(number_integer_t) final { return scalar(Value{Kind::number}); }
  bool number_unsigned(number_unsigned_t read) final {
    Value event{Kind::number};
    event.unsignedNumber = read;
    return scalar(event);
  }
  bool number_float(number_float_t, const string_t&) final { return scalar(Value{Kind::number}); }
  bool string(string_t& read) final {
    Value event{Kind::string};
    event.text = &read;
    return scalar(event);
  }
  bool binary(binary_t&) final { return true; }  // not in JSON text
  bool start_object(std::size_t) final { return open(Kind::object); }
  bool key(string_t& name) final {
    member(name, depth_);
    return true;
  }
  bool end_object() final { return close(); }
  bool start_array(std::size_t) final { return open(Kind::array); }
  bool end_array() final { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) final {
    error_ = error.what();
    return false;
  }

  std::size_t depth_ = 0;
  std::string error_;
};

// A message: {"token":"...","calls":[{...}, ...]}. As when the message was
// read into a document first: a member named twice counts as its last
// value, and a member of the wrong kind counts as missing.
class MessageReader final : public JsonReader {
 public:
  bool object = false;  // the message is an object
  std::optional<std::string> token;
  bool listsCalls = false;          // "calls" is an array
  std::vector<Bridge::Call> calls;  // its elements that are calls with an id

 private:
  enum class Name { other, token, calls, id, name, args, frame, activation, document, origin };
  static Name known(std::string_view name) {
    constexpr std::pair<std::string_view, Name> kNames[] = {{"token", Name::token},
                                                            {"calls", Name::calls},
                                                            {"id", Name::id},
                                                            {"name", Name::name},
                                                            {"args", Name::args},
                                                            {"frame", Name::frame},
                                                            {"activation", Name::activation},
                                                            {"document", Name::document},
                                                            {"origin", Name::origin}};
    for (const auto& [text, known] : kNames) {
      if (name == text) return known;
    }
    return Name::other;
  }

  // Depths: 0 the message, 1 its members, 2 the calls, 3 their members.
  void member(std::string& name, std::size_t depth) override {
    const Name read = known(name);
    if (depth == 1) {
      member_ = read;
      if (read == Name::token) token.reset();
      if (read == Name::calls) {
        listsCalls = false;
        calls.clear();
      }
    } else if (depth == 3 && call_) {
      field_ = read;
      switch (read) {  // the member's earlier value no longer counts
        case Name::id:
          hasId_ = false;
          break;
        case Name::name:
          call_->name.clear();
          break;
        case Name::args:
          call_->args.clear();
          break;
        case Name::frame:
          call_->frame = false;
          break;
        case Name::activation:
          call_->activation.reset();
          break;
        case Name::document:
          call_->document.clear();
          break;
        case Name::origin:
          call_->origin.clear();
          break;
        default:
          break;
      }
    }
  }

  void value(const Value& read, std::size_t depth) override {
    if (depth == 0) {
      object = read.kind == Kind::object;
    } else if (depth == 1) {
      if (member_ == Name::token && read.text) token = std::move(*read.text);
      if (member_ == Name::calls && read.kind == Kind::array) listsCalls = inCalls_ = true;
    } else if (depth == 2 && inCalls_) {
      if (read.kind == Kind::object) {
        call_.emplace();
        hasId_ = false;
      }
    } else if (depth == 3 && call_) {
      field(read);
    }
  }

  void field(const Value& read) {
    Bridge::Call& call = *call_;
    if (read.text) {
      std::string& text = *read.text;
      if (field_ == Name::name) call.name = std::move(text);
      if (field_ == Name::args) call.args = std::move(text);
      if (field_ == Name::document) call.document = std::move(text);
      if (field_ == Name::origin) call.origin = std::move(text);
    } else if (read.kind == Kind::boolean && field_ == Name::frame) {
      call.frame = read.boolean;
    } else if (read.unsignedNumber && field_ == Name::id) {
      call.id = *read.unsignedNumber;
      hasId_ = true;
    } else if (read.unsignedNumber && field_ == Name::activation) {
      call.activation = read.unsignedNumber;
    }
  }

  void end(std::size_t depth) override {
    if (depth == 1) {
      inCalls_ = false;
    } else if (depth == 2 && call_) {
      if (hasId_) calls.push_back(std::move(*call_));  // a call without one cannot be answered
      call_.reset();
    }
  }

  Name member_ = Name::other;  // of the message
  Name field_ = Name::other;   // of the call being read
  bool inCalls_ = false;
  std::optional<Bridge::Call> call_;  // being read
  bool hasId_ = false;
};

// A call's arguments: a JSON array whose one element is a string.
class ArgumentsReader final : public JsonReader {
 public:
  bool array = false;
  std::size_t count = 0;  // of its elements
  Kind first = Kind::null;
  std::string text;  // the first element's, if a string

 private:
  void value(const Value& read, std::size_t depth) override {
    if (depth == 0) {
      array = read.kind == Kind::array;
    } else if (depth == 1 && count++ == 0) {
      first = read.kind;
      if (read.text) text = std::move(*read.text);
    }
  }
  void member(std::string&, std::size_t) override {}
  void end(std::size_t) override {}
};

// 32 digits of 4 bits each make 128 bits.
std::string newToken() {
  std::random_device random;
  std::uniform_int_distribution<unsigned> hexDigit(0, 15);
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[hexDigit(random)];
  return token;
}

// Searching resumes behind the inserted text, so a value that holds from is not replaced again and
// the loop ends; from must not be empty.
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
  MessageReader read;
  if (!read.read(message) || !read.object || read.token != token_ || !read.listsCalls) return std::nullopt;
  return std::move(read.calls);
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
  // Returns before the press is looked at, so the application's own calls leave it for another
  // document.
  if (!call.frame && isApplicationOrigin(topLevelAddress) && isApplicationOrigin(call.origin)) return true;
  if (!call.activation || !inputUnused()) return false;
  // In order of their last call: the document forgotten first is the one
  // that has not called for longest, never one that has just used an activation.
  const auto seen = std::find_if(usedActivations_.begin(), usedActivations_.end(),
                                 [&call](const auto& used) { return used.first == call.document; });
  if (seen != usedActivations_.end()) {
    // Numbers must rise within a document: after 7, another 7 or a 6 is refused and 8 passes. A
    // refusal leaves the list and the press untouched.
    if (*call.activation <= seen->second) return false;
    usedActivations_.erase(seen);
  }
  usedActivations_.emplace_back(call.document, *call.activation);
  if (usedActivations_.size() > kTrackedCallingDocuments) usedActivations_.erase(usedActivations_.begin());
  // Cleared only after every test passed; the next call that needs a press fails inputUnused until
  // userInput runs again.
  unusedInput_.reset();
  return true;
}

Bridge::Answer Bridge::dispatch(const Call& call, std::string_view topLevelAddress, WindowId from) {
  StringFunction* const function = findFunction(call.name);
  if (!function) return rejected(call.id, kUnknownFunction);
  if (!mayCall(call, topLevelAddress)) return rejected(call.id, call.name + std::string{kNeedsUserActivation});
  if (call.args.find('\0') != std::string::npos) return rejected(call.id, kNotJson);
  ArgumentsReader args;
  if (!args.read(call.args)) return rejected(call.id, args.error());
  if (!args.array || args.count != 1) return rejected(call.id, kArgumentsMismatch);
  if (args.first != JsonReader::Kind::string) {
    // In the JSON library's words, as when it is asked for a string.
    const std::string what = std::string{"type must be string, but is "} + JsonReader::nameOf(args.first);
    return rejected(call.id, nlohmann::detail::type_error::create(302, what, nullptr).what());
  }
  try {
    (*function)(args.text, from);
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
    // Longer than the opening bracket means an answer is already there. Two answers give
    // [[1,null],[2,"function not found"]], none gives [].
    if (text.size() > 1) text += ',';
    text.append("[").append(std::to_string(answer.id)).append(",");
    text.append(answer.error ? jsonString(*answer.error) : "null").append("]");
  }
  return text += ']';
}

}  // namespace korvalinde
