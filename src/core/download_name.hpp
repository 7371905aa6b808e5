// Where a download lands: never over a file the user already has. The name
// the site suggests is cut to a plain file name; if it is taken, the first
// free one of "name (1).ext", "name (2).ext"..., as browsers name them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvalinde {

// The suggested name as one plain file name of the download folder: no
// folders, no hidden or empty name ("download" then).
std::string downloadFileName(std::string_view suggested);

// `name` with the n-th number: "a.pdf", 2 -> "a (2).pdf"; 0 is the name itself.
std::string numberedName(std::string_view name, unsigned number);

// The first of `name`, "name (1)"... up to kMaxDownloadNumber for which
// `taken` says false; nothing when all are taken.
std::optional<std::string> freeName(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace korvalinde
