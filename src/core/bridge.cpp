#include "bridge.hpp"

#include <random>

#include <nlohmann/json.hpp>

#include "constants.hpp"

namespace korvalinde {
namespace {

using nlohmann::json;

// JSON text that a script can hold as a literal; bytes that are not UTF-8
// (from a decoder's error text, say) become U+FFFD instead of throwing.
std::string jsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string newToken() {
  std::random_device random;
  std::uniform_int_distribution<unsigned> hexDigit(0, 15);
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[hexDigit(random)];
  return token;
}

// Defines window.__korvalindeBridge once per document and the named function.
// Only the top-level document keeps the token and the send function, so a
// frame's calls are refused here and its hand-made messages ignored natively.
// Everything the bridge needs is taken before the page's scripts can run.
constexpr std::string_view kBindScriptTemplate = R"js((function () {
  'use strict';
  var name = @NAME@;
  var bridge = window.__korvalindeBridge;
  if (!bridge) {
    var token = @TOKEN@;
    var topLevel = window.top === window;
    if (!topLevel) token = null;
    var send = topLevel ? @SEND@ : null;
    var stringify = JSON.stringify, encoder = new TextEncoder(), slice = Array.prototype.slice;
    var pending = new Map(), nextId = 1, maxBytes = @MAXBYTES@;
    bridge = Object.freeze({
      call: function (fn, args) {
        return new Promise(function (resolve, reject) {
          if (!send) throw new Error(fn + ' is only available to the top-level document');
          var id = nextId++;
          var message = stringify({ id: id, name: fn, args: stringify(slice.call(args)), token: token });
          if (encoder.encode(message).length > maxBytes) throw new Error('function arguments too large');
          pending.set(id, { resolve: resolve, reject: reject });
          try {
            send(message);
          } catch (e) {
            pending.delete(id);
            throw e;
          }
        });
      },
      settle: function (id, error, result) {
        var call = pending.get(id);
        if (!call) return;
        pending.delete(id);
        if (error === null) call.resolve(result);
        else call.reject(new Error(error));
      }
    });
    Object.defineProperty(window, '__korvalindeBridge', { value: bridge });
  }
  window[name] = function () { return bridge.call(name, arguments); };
})();
)js";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string settleScript(std::uint64_t id, const json& error, const json& result) {
  return "window.__korvalindeBridge.settle(" + std::to_string(id) + ", " + jsonText(error) + ", " + jsonText(result) +
         ");";
}

std::string rejectScript(std::uint64_t id, std::string_view error) {
  return settleScript(id, json(std::string{error}), nullptr);
}

}  // namespace

Bridge::Bridge(std::string sendExpression) : sendExpression_(std::move(sendExpression)), token_(newToken()) {}

std::string Bridge::bind(std::string_view name, StringFunction function) {
  functions_.insert_or_assign(std::string{name}, std::move(function));
  std::string script{kBindScriptTemplate};
  replaceAll(script, "@NAME@", jsonText(json(std::string{name})));
  replaceAll(script, "@TOKEN@", jsonText(json(token_)));
  replaceAll(script, "@SEND@", sendExpression_);
  replaceAll(script, "@MAXBYTES@", std::to_string(kMaxBridgeMessageBytes));
  return script;
}

std::optional<Bridge::Call> Bridge::parse(std::string_view message) const {
  if (message.size() > kMaxBridgeMessageBytes) return std::nullopt;
  const json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto id = parsed.find("id");
  const auto token = parsed.find("token");
  if (id == parsed.end() || !id->is_number_unsigned()) return std::nullopt;
  if (token == parsed.end() || !token->is_string() || token->get_ref<const std::string&>() != token_) {
    return std::nullopt;
  }
  Call call;
  call.id = id->get<std::uint64_t>();
  if (const auto name = parsed.find("name"); name != parsed.end() && name->is_string()) call.name = *name;
  if (const auto args = parsed.find("args"); args != parsed.end() && args->is_string()) call.args = *args;
  return call;
}

std::string Bridge::dispatch(const Call& call) {
  const auto function = functions_.find(call.name);
  if (function == functions_.end()) return rejectScript(call.id, kUnknownFunction);
  std::string argument;
  try {
    const json args = json::parse(std::string_view{call.args});
    if (!args.is_array() || args.size() != 1) return rejectScript(call.id, kArgumentsMismatch);
    argument = args[0].get<std::string>();
  } catch (const json::exception& error) {
    return rejectScript(call.id, error.what());
  }
  try {
    function->second(argument);
  } catch (const std::exception& error) {
    return rejectScript(call.id, error.what());
  }
  return settleScript(call.id, nullptr, nullptr);
}

std::optional<std::string> Bridge::handle(std::string_view message) {
  if (auto call = parse(message)) return dispatch(*call);
  return std::nullopt;
}

}  // namespace korvalinde
