// The bridge's parse and dispatch with the real opener bound: any message,
// with or without the document's token, gets an answer or is ignored, and
// whatever reaches the desktop is safe. The first byte picks the sender.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/bridge.hpp"
#include "core/constants.hpp"
#include "core/opener.hpp"
#include "core/shell.hpp"
#include "properties.hpp"

using namespace korvalinde;

namespace {

class CheckingSystem final : public SystemServices {
 public:
  std::string profileFolder() override { return {}; }
  void createFolders(const std::string&) override {}
  void showMessage(std::string_view, std::string_view, MessageKind) override {}
  void shellOpen(const std::string& address) override { fuzz::requireSafeForTheShell(address); }
};

// Each call a second later, so that the limit lets every accepted address through.
std::chrono::steady_clock::time_point nextSecond() {
  static std::chrono::steady_clock::time_point now{};
  return now += std::chrono::seconds{1};
}

struct Setup {
  CheckingSystem system;
  PageOpener pages{system, nextSecond};
  Bridge bridge{"function (receive) {}"};
  std::string token;
  Setup() {
    const std::string script = bridge.bind(
        kOpenExternalName, [this](const std::string& address, WindowId from) { pages.open(address, from); });
    // As shipped, each filled-in value stands in parentheses; the token is
    // the 32 hex digits assigned to a name (the relay's secret is added to a text).
    for (std::size_t at = script.find("=(\""); at != std::string::npos && token.empty();
         at = script.find("=(\"", at + 1)) {
      const std::string candidate = script.substr(at + 3, 34);
      if (candidate.size() == 34 && candidate.ends_with("\")") &&
          candidate.find_first_not_of("0123456789abcdef") == 32) {
        token = candidate.substr(0, 32);
      }
    }
    fuzz::require(!token.empty(), "the bind script holds the token");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  constexpr std::string_view kSenders[] = {kApplicationAddress, "https://elsewhere.example/", "", "about:blank"};
  const std::string_view sender = kSenders[data[0] % 4];
  // Now and then the user clicks first; a page other than the application
  // gets no more calls through than the user gave inputs.
  static std::size_t inputs = 0, honouredElsewhere = 0;
  if (data[0] & 4) {
    setup.bridge.userInput(std::chrono::steady_clock::now());
    ++inputs;
  }
  std::string message{reinterpret_cast<const char*>(data + 1), size - 1};
  // "@T" stands for the document's token, which the fuzzer cannot guess.
  for (std::size_t at = message.find("@T"); at != std::string::npos; at = message.find("@T", at + 1)) {
    message.replace(at, 2, setup.token);
  }
  const std::vector<Bridge::Answer> answers = setup.bridge.handle(message, sender, WindowId{1});
  if (!answers.empty()) {
    const std::string text = Bridge::answerText(answers);
    fuzz::require(fuzz::startsWith(text, "[[" + std::to_string(answers[0].id) + ","), "an answer names its call");
    fuzz::require(text.find('\0') == std::string::npos, "an answer holds no NUL");
    fuzz::require(nlohmann::json::accept(text), "the page can read every answer");
  }
  if (sender != kApplicationAddress) {
    for (const Bridge::Answer& answer : answers) honouredElsewhere += answer.error ? 0 : 1;
  }
  fuzz::require(honouredElsewhere <= inputs, "one call from elsewhere per user input at most");
  return 0;
}
