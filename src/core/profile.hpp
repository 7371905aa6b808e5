// Where the browser profile lives.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvalinde {

// Joins and cleans with Windows path rules: empty elements dropped, '/' becomes
// '\', one separator between elements, '.' and '..' resolved, drive and UNC
// roots kept. "" + "Korvalinde" gives the relative "Korvalinde".
std::string windowsJoin(std::string_view base, std::string_view name);

// The Windows profile folder: %LOCALAPPDATA%\Korvalinde (unset counts as empty).
std::string windowsProfileFolder(std::string_view localAppData);

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The Linux profile folder: LOCALAPPDATA when set, else $XDG_DATA_HOME, else
// ~/.local/share, then Korvalinde.
std::string linuxProfileFolder(const EnvironmentLookup& environment);

}  // namespace korvalinde
