// Where the built-in loader looks for the WebView2 Runtime, and which installs
// it accepts. No windows.h here, so the rules also build and test natively.
#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvalinde::webview2 {

// Edge Update records each install's version folder under this key + client GUID.
inline constexpr std::string_view kClientStateKey = "Software\\Microsoft\\EdgeUpdate\\ClientState\\";
inline constexpr std::string_view kInstallFolderValue = "EBWebView";
// Relative to a version folder (installed) or to the fixed-version folder.
inline constexpr std::string_view kClientDll = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";
inline constexpr std::string_view kEnvironmentExport = "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr std::string_view kFixedFolderVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
// "1" searches the least stable channel first.
inline constexpr std::string_view kChannelPreferenceVariable = "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE";
// Every variable that overrides what WebView2 does starts so.
inline constexpr std::string_view kOverridePrefix = "WEBVIEW2_";

// What the runtime's environment export is told about where it came from.
inline constexpr int kRuntimeInstalled = 0;
inline constexpr int kRuntimeFixedVersion = 1;

struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};
  auto operator<=>(const RuntimeVersion&) const = default;
};

// Older runtimes lack interfaces this program calls.
inline constexpr RuntimeVersion kMinimumRuntimeVersion{{86, 0, 616, 0}};

// Exactly four dot-separated decimal numbers, each within 32 bits.
template <typename Char>
constexpr std::optional<RuntimeVersion> parseRuntimeVersion(std::basic_string_view<Char> text) {
  RuntimeVersion version;
  std::size_t part = 0;
  std::uint64_t value = 0;
  bool digits = false;
  for (const Char c : text) {
    if (c >= Char('0') && c <= Char('9')) {
      value = value * 10 + static_cast<std::uint64_t>(c - Char('0'));
      if (value > UINT32_MAX) return std::nullopt;
      digits = true;
    } else if (c == Char('.') && digits && part < 3) {
      version.parts[part++] = static_cast<std::uint32_t>(value);
      value = 0;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (!digits || part != 3) return std::nullopt;
  version.parts[3] = static_cast<std::uint32_t>(value);
  return version;
}

// The last element of a Windows path; trailing separators do not count.
template <typename Char>
constexpr std::basic_string_view<Char> lastPathElement(std::basic_string_view<Char> path) {
  while (!path.empty() && (path.back() == Char('\\') || path.back() == Char('/'))) path.remove_suffix(1);
  for (std::size_t i = path.size(); i > 0; --i) {
    if (path[i - 1] == Char('\\') || path[i - 1] == Char('/')) return path.substr(i);
  }
  return path;
}

// An install folder counts when it names a version that is new enough.
template <typename Char>
constexpr bool acceptableInstallFolder(std::basic_string_view<Char> folder) {
  const auto version = parseRuntimeVersion(lastPathElement(folder));
  return version && *version >= kMinimumRuntimeVersion;
}

enum class Hive { machine, user };

struct SearchStep {
  std::string_view clientGuid;
  Hive hive;
  friend bool operator==(const SearchStep&, const SearchStep&) = default;
};

// The WebView2 Runtime, then Edge Beta, Dev and Canary; never stable Edge.
inline constexpr std::array<std::string_view, 4> kChannelGuids = {
    "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    "{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};

// Channel by channel, the machine-wide install before the user's own.
constexpr std::array<SearchStep, 8> searchOrder(bool leastStableFirst) {
  std::array<SearchStep, 8> steps{};
  for (std::size_t i = 0; i < kChannelGuids.size(); ++i) {
    const auto guid = kChannelGuids[leastStableFirst ? kChannelGuids.size() - 1 - i : i];
    steps[2 * i] = {guid, Hive::machine};
    steps[2 * i + 1] = {guid, Hive::user};
  }
  return steps;
}

// Where to look for the runtime: the fixed-version folder a variable names,
// or else the installed runtimes, in searchOrder(leastStableFirst).
template <typename String>
struct SearchPlan {
  std::optional<String> fixedFolder;
  bool leastStableFirst = false;
};

// The plan from the process's environment: `variable(name)` gives a variable's
// value, nothing when unset. An elevated process reads none of them. Anyone
// who can run programs as the user can set them, and an elevated program
// that took them would load its browser from where they say, with the
// administrator's rights: the runtime itself has ignored them in an elevated
// host since version 150. Then the installed runtimes are found as without them.
template <typename Environment>
auto searchPlan(Environment&& variable, bool elevated) {
  using String = typename decltype(variable(kFixedFolderVariable))::value_type;
  SearchPlan<String> plan;
  if (elevated) return plan;
  auto fixed = variable(kFixedFolderVariable);
  if (fixed && !fixed->empty()) plan.fixedFolder = std::move(fixed);
  const auto preference = variable(kChannelPreferenceVariable);
  plan.leastStableFirst = preference && preference->size() == 1 && (*preference)[0] == '1';
  return plan;
}

// The name of an environment block's entry ("NAME=value") when it is one of
// WebView2's overrides. Windows takes variable names in any case; an entry
// that starts with "=" (a drive's current folder) is none.
template <typename Char>
constexpr std::optional<std::basic_string_view<Char>> overrideVariableName(std::basic_string_view<Char> entry) {
  const std::size_t equals = entry.find(Char('='), 1);
  if (equals == std::basic_string_view<Char>::npos || equals < kOverridePrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kOverridePrefix.size(); ++i) {
    Char c = entry[i];
    if (c >= Char('a') && c <= Char('z')) c = static_cast<Char>(c - Char('a') + Char('A'));
    if (c != Char(kOverridePrefix[i])) return std::nullopt;
  }
  return entry.substr(0, equals);
}

}  // namespace korvalinde::webview2
