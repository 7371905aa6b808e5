#include "win32/webview2_loader.hpp"

#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <string_view>

#include "core/profile.hpp"
#include "core/text.hpp"
#include "win32/com.hpp"
#include "win32/runtime_search.hpp"
#include "win32/system.hpp"

namespace korvalinde::win32 {
namespace {

using webview2::Hive;

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The profile's path rules, so that the runtime's files are named as the
// profile folder is; nothing for a folder whose name holds a NUL.
std::wstring joinPath(const std::wstring& folder, std::string_view relative) {
  const auto joined = u16(windowsJoin(u8(narrowView(folder.c_str())), relative));
  return joined ? std::wstring(wide(*joined)) : std::wstring();
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// GetLastError as a failure, even when a call failed without setting it.
HRESULT lastFailure() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* put() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::optional<std::wstring> readString(HKEY key, const wchar_t* name) {
  DWORD bytes = 0;
  LSTATUS status = RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
  std::wstring text;
  // The value can grow between the two calls; then ask again.
  for (int attempt = 0; attempt < 3 && status == ERROR_SUCCESS; ++attempt) {
    text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
    if (status == ERROR_SUCCESS) {
      text.resize(text.find(L'\0'));  // RegGetValueW terminates REG_SZ data
      return text;
    }
    if (status == ERROR_MORE_DATA) status = ERROR_SUCCESS;
  }
  return std::nullopt;
}

// The version folder Edge Update recorded for one channel in one hive.
std::optional<std::wstring> installFolder(const webview2::SearchStep& step) {
  const bool machine = step.hive == Hive::machine;
  // Edge Update writes the machine-wide entries into the 32-bit view.
  const REGSAM access = KEY_QUERY_VALUE | (machine ? KEY_WOW64_32KEY : 0);
  const std::wstring path = widen(webview2::kClientStateKey) + widen(step.clientGuid);
  RegistryKey key;
  if (RegOpenKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, path.c_str(), 0, access, key.put()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return readString(key.get(), widen(webview2::kInstallFolderValue).c_str());
}

// "dir\\sub" or "sub": neither rooted nor naming a drive.
bool isRelativePath(const std::wstring& path) {
  const bool drive = path.size() >= 2 && path[1] == L':';
  const bool rooted = !path.empty() && (path[0] == L'\\' || path[0] == L'/');
  return !drive && !rooted;
}

// The folder Korvalinde.exe was started from, with a separator at the end.
std::wstring programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // cut short: try with more room
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// A fixed-version folder as WebView2's own loader takes it: relative to the
// program's folder, never to the working folder or the DLL search path; and
// never the Edge browser's own folder, which cannot serve as a runtime.
std::optional<std::wstring> fixedRuntimeFolder(std::wstring folder) {
  if (isRelativePath(folder)) folder = programFolder() + folder;
  std::wstring folded = folder + L'\\';
  for (wchar_t& c : folded) c = c == L'/' ? L'\\' : static_cast<wchar_t>(towlower(c));
  if (folded.find(L"\\edge\\application\\") != std::wstring::npos) return std::nullopt;
  return folder;
}

class TokenHandle {
 public:
  TokenHandle() = default;
  TokenHandle(const TokenHandle&) = delete;
  TokenHandle& operator=(const TokenHandle&) = delete;
  ~TokenHandle() {
    if (token_) CloseHandle(token_);
  }
  HANDLE* put() { return &token_; }
  HANDLE get() const { return token_; }

 private:
  HANDLE token_ = nullptr;
};

// Elevated, or of a token that cannot be read: then it is taken as elevated,
// the side on which the program only finds the installed runtimes.
bool processIsElevated() {
  TokenHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return true;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return true;
  return elevation.TokenIsElevated != 0;
}

// The runtime reads some of WebView2's variables itself, and its browser
// processes inherit this process's environment: in an elevated process none
// of them may reach a runtime older than the one that ignores them there.
void removeOverrideVariables() {
  wchar_t* const block = GetEnvironmentStringsW();
  if (!block) return;
  // The block is a copy: removing a variable leaves it as it was, and each
  // name can end where its "=" was.
  for (wchar_t* entry = block; *entry;) {
    wchar_t* const next = entry + std::wcslen(entry) + 1;
    if (const auto name = webview2::overrideVariableName(std::wstring_view(entry))) {
      entry[name->size()] = L'\0';
      // Removing a variable that is there fails only without memory, where
      // nothing else would work either.
      static_cast<void>(SetEnvironmentVariableW(entry, nullptr));
    }
    entry = next;
  }
  FreeEnvironmentStringsW(block);
}

struct Runtime {
  std::wstring clientDll;
  int runtimeType;
};

std::optional<Runtime> findRuntime(bool elevated) {
  const auto plan =
      webview2::searchPlan([](std::string_view name) { return environmentVariable(widen(name).c_str()); }, elevated);
  if (plan.fixedFolder) {
    const auto folder = fixedRuntimeFolder(*plan.fixedFolder);
    if (!folder) return std::nullopt;
    return Runtime{joinPath(*folder, webview2::kClientDll), webview2::kRuntimeFixedVersion};
  }

  for (const auto& step : webview2::searchOrder(plan.leastStableFirst)) {
    // An entry without a usable version or DLL (e.g. HKLM left at 0.0.0.0
    // while the user has a real install) is skipped, not fatal.
    const auto folder = installFolder(step);
    if (!folder || !webview2::acceptableInstallFolder(std::wstring_view(*folder))) continue;
    auto dll = joinPath(*folder, webview2::kClientDll);
    if (isFile(dll)) return Runtime{std::move(dll), webview2::kRuntimeInstalled};
  }
  return std::nullopt;
}

}  // namespace

HRESULT createWebViewEnvironment(const wchar_t* userDataFolder,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const bool elevated = processIsElevated();
  if (elevated) removeOverrideVariables();
  const auto runtime = findRuntime(elevated);
  if (!runtime) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // Never freed: the environment and every object made from it live in this DLL.
  const HMODULE module = LoadLibraryW(runtime->clientDll.c_str());
  if (!module) return lastFailure();
  const auto create = exportedFunction<CreateEnvironmentFunction>(module, webview2::kEnvironmentExport.data());
  if (!create) return lastFailure();
  return create(true, runtime->runtimeType, userDataFolder, nullptr, handler);
}

}  // namespace korvalinde::win32
