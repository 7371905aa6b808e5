#include "core/download_name.hpp"

#include "core/constants.hpp"

namespace korvalinde {

std::string downloadFileName(std::string_view suggested) {
  // A site may suggest a path; only its last part is a file name.
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : suggested) {
    // Control characters have no place in a name the user reads.
    name += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '_' : c;
  }
  // A leading dot would hide the file, and "." and ".." are no files at all.
  const std::size_t visible = name.find_first_not_of('.');
  name.erase(0, visible == std::string::npos ? name.size() : visible);
  if (name.find_first_not_of(' ') == std::string::npos) return std::string{kDefaultDownloadName};
  return name;
}

std::string numberedName(std::string_view name, unsigned number) {
  if (number == 0) return std::string{name};
  // Before the extension, if there is one after the name's first character.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = name.size();
  std::string numbered{name.substr(0, dot)};
  numbered += " (" + std::to_string(number) + ")";
  numbered += name.substr(dot);
  return numbered;
}

std::optional<std::string> freeName(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  for (unsigned number = 0; number <= kMaxDownloadNumber; ++number) {
    std::string candidate = numberedName(name, number);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace korvalinde
