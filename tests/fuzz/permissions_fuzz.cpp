// The permission answers' file: whatever it holds, what the program writes
// back reads the same again, line by line in the one form; and an origin
// from the engine, whatever it is, never adds a line of its own to the file.
// The input is the file, then a NUL and an origin to remember.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/permissions.hpp"
#include "properties.hpp"

using namespace korvalinde;
using fuzz::require;

namespace {

std::size_t lines(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input{reinterpret_cast<const char*>(data), size};
  const std::size_t split = input.find('\0');
  const std::string_view file = input.substr(0, split);

  PermissionAnswers answers = PermissionAnswers::parse(file);
  const std::string written = answers.text();
  require(PermissionAnswers::parse(written).text() == written, "the written file reads back the same");
  require(written.empty() || written.back() == '\n', "every line ends");
  for (const char c : written) {
    require(c == '\n' || (static_cast<unsigned char>(c) > ' ' && c != 0x7f) || c == ' ', "no control bytes");
  }

  if (split == std::string_view::npos) return 0;
  const std::string_view origin = input.substr(split + 1);
  const std::size_t before = lines(written);
  const bool changed = answers.remember(origin, {Permission::notifications, Permission::camera}, true);
  const std::string after = answers.text();
  require(lines(after) <= before + 2, "one line per remembered permission");
  require(PermissionAnswers::parse(after).text() == after, "a remembered origin reads back the same");
  if (changed) {
    require(answers.answer(origin, {Permission::notifications}) == true, "the answer is found again");
  }
  return 0;
}
