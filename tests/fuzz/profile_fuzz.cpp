// The profile folder's path rules: cleaning a result again changes nothing, a
// relative base stays relative, a base that names no folder counts as unset.
// The input is the base, a NUL, then the name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/profile.hpp"
#include "properties.hpp"

using namespace korvalinde;

namespace {

bool separator(char c) { return c == '\\' || c == '/'; }

// Neither rooted nor on a drive: taken from the working folder.
bool relative(std::string_view path) {
  if (!path.empty() && separator(path[0])) return false;
  return !(path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input{reinterpret_cast<const char*>(data), size};
  const std::size_t split = input.find('\0');
  const std::string_view base = input.substr(0, split);
  const std::string_view name = split == std::string_view::npos ? "Korvalinde" : input.substr(split + 1);
  const std::string joined = windowsJoin(base, name);
  fuzz::require(windowsJoin("", joined) == joined, "cleaning a joined path again changes nothing");
  if (relative(base) && relative(name)) fuzz::require(relative(joined), "a relative base and name stay relative");
  const bool bareNetwork = base.size() >= 2 && separator(base[0]) && separator(base[1]) &&
                           (base.size() == 2 || separator(base[2]) ||
                            base.find_first_not_of("\\/", base.find_first_of("\\/", 2)) == std::string_view::npos);
  if (bareNetwork) fuzz::require(joined == windowsJoin("", name), "a network base without a share counts as unset");
  const std::string folder = windowsProfileFolder(base);
  fuzz::require(folder.size() >= 10 && folder.substr(folder.size() - 10) == "Korvalinde", "the folder is Korvalinde");
  return 0;
}
