#include "core/profile.hpp"

#include <vector>

#include "core/constants.hpp"

namespace korvalinde {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::size_t skipName(std::string_view path, std::size_t at) {
  while (at < path.size() && !isSeparator(path[at])) ++at;
  return at;
}

// Length of the volume at the start of a path: "C:", "\\server\share", or a
// bare "\\server" (which names no folder, see uncWithoutShare).
std::size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') return 2;
  if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2])) {
    const std::size_t server = skipName(path, 2);
    if (server + 1 < path.size() && !isSeparator(path[server + 1])) return skipName(path, server + 1);
    return server;
  }
  return 0;
}

// "\\", "\\server", "\\server\" and the like: a network path without
// both a server and a share, where no folder can be made.
bool uncWithoutShare(std::string_view path) {
  if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return false;
  const std::size_t volume = volumeLength(path);
  return volume == 0 || volume == skipName(path, 2);
}

// "C:" or "C:x" at the start of a relative element list would read as a drive.
bool looksLikeDrive(std::string_view element) {
  return element.size() >= 2 && isDriveLetter(element[0]) && element[1] == ':';
}

std::string withBackslashes(std::string_view text) {
  std::string out{text};
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// Resolves "." and ".." and collapses separators. A rooted path cannot climb
// above its root; a relative one keeps its leading "..".
std::string clean(std::string_view path) {
  const std::size_t volume = volumeLength(path);
  const std::string head = withBackslashes(path.substr(0, volume));
  const std::string_view rest = path.substr(volume);
  const bool unc = volume > 2;
  const bool rooted = unc || (!rest.empty() && isSeparator(rest.front()));

  std::vector<std::string_view> elements;
  for (std::size_t i = 0; i < rest.size();) {
    std::size_t end = i;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view element = rest.substr(i, end - i);
    if (element.empty() || element == ".") {
      // a doubled separator or a "here" element adds nothing
    } else if (element == "..") {
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
    } else {
      elements.push_back(element);
    }
    i = end + 1;
  }

  std::string out = head;
  // A share's root is written without the separator, so that cleaning the
  // result again reads the same volume.
  if (rooted && !(unc && elements.empty())) out += '\\';
  // ".\C:" keeps a relative first element from becoming a drive.
  if (!rooted && head.empty() && !elements.empty() && looksLikeDrive(elements.front())) out += ".\\";
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (k > 0) out += '\\';
    out += elements[k];
  }
  if (out.empty()) out += '.';  // not out = ".": GCC 12 -O3 gives a false -Wrestrict
  return out;
}

std::string trimTrailingSlashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string windowsJoin(std::string_view base, std::string_view name) {
  // A base that names no folder counts as none, like an unset variable.
  if (base.empty() || uncWithoutShare(base)) return clean(name);
  if (name.empty()) return clean(base);
  // "C:" names the current folder of drive C, so "C:" + "x" is "C:x", not "C:\x".
  if (base.size() == 2 && volumeLength(base) == 2) return clean(std::string{base} + std::string{name});
  // A separator is added only where none ends the base, so "\\" stays a root.
  std::string joined{base};
  if (!isSeparator(joined.back())) joined += '\\';
  return clean(joined + std::string{name});
}

std::string windowsProfileFolder(std::string_view localAppData) { return windowsJoin(localAppData, kProductName); }

std::string linuxProfileFolder(const EnvironmentLookup& environment) {
  const auto nonEmpty = [&](std::string_view name) -> std::optional<std::string> {
    auto value = environment(name);
    if (value && !value->empty()) return value;
    return std::nullopt;
  };
  std::string base;
  if (auto local = nonEmpty(kProfileParentVariable)) {
    base = *local;
  } else if (auto xdg = nonEmpty("XDG_DATA_HOME"); xdg && xdg->front() == '/') {
    base = *xdg;  // a relative XDG_DATA_HOME is invalid and ignored
  } else if (auto home = nonEmpty("HOME")) {
    base = trimTrailingSlashes(*home) + "/.local/share";
  }
  if (base.empty()) return std::string{kProductName};
  base = trimTrailingSlashes(std::move(base));
  if (base != "/") base += '/';
  return base + std::string{kProductName};
}

}  // namespace korvalinde
