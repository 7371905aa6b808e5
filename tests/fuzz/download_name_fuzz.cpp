// Whatever name a site suggests for a download, the file lands in the
// download folder itself: one plain, visible file name, numbered the same
// way when it is taken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/download_name.hpp"
#include "properties.hpp"

using namespace korvalinde;

namespace {

void requirePlainName(const std::string& name) {
  fuzz::require(!name.empty(), "a name");
  fuzz::require(name.find_first_of("/\\") == std::string::npos, "no folder in it");
  fuzz::require(name[0] != '.', "not hidden, and neither . nor ..");
  for (const char c : name) fuzz::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "no control character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = downloadFileName({reinterpret_cast<const char*>(data), size});
  requirePlainName(name);
  fuzz::require(downloadFileName(name) == name, "a plain name stays as it is");
  const std::string first = numberedName(name, 1);
  requirePlainName(first);
  fuzz::require(first != name && numberedName(name, 2) != first, "every number gives another name");
  const auto free = freeName(name, [&](const std::string& candidate) { return candidate == name; });
  fuzz::require(free == first, "a taken name gets the first number");
  return 0;
}
