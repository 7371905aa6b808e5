#include "win32/system.hpp"

#include "core/config.hpp"
#include "core/constants.hpp"
#include "core/profile.hpp"
#include "core/text.hpp"
#include "win32/com.hpp"

namespace korvalinde::win32 {

std::optional<std::wstring> environmentVariable(const wchar_t* name) {
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (size < value.size()) {
      value.resize(size);
      return value;
    }
    value.resize(size);  // too small: size is what it needs, with the NUL
  }
}

namespace {

// The full name of a folder, from the working folder; the name as it was
// when it has none.
std::string fullPath(const std::string& path) {
  const auto wanted = u16(path);
  if (!wanted || wanted->empty()) return path;  // a NUL in it, or nothing to resolve
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(wide(*wanted), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return u8(narrowView(full.c_str()));
    }
    full.resize(length);  // too small: length is what it needs, with the NUL
  }
}

}  // namespace

// WebView2 takes a relative profile folder as relative to the program's own
// folder, not the working folder where the program makes it: handed over by
// its full name, the browser writes where the program made the folder.
std::string System::profileFolder() {
  const auto value = environmentVariable(widen(kProfileParentVariable).c_str());
  return fullPath(windowsProfileFolder(value ? u8(narrowView(value->c_str())) : std::string()));
}

void System::createFolders(const std::string& path) {
  const auto wanted = u16(path);
  if (!wanted) return;  // a path with a NUL cannot name a folder
  // Each prefix that ends before a separator, then the whole path. Failures do
  // not matter here: an existing folder, a drive or server root, or a folder
  // that cannot be made; in the last case the browser reports it later.
  const std::wstring full(wide(*wanted));
  for (std::size_t i = 1; i < full.size(); ++i) {
    if (full[i] == L'\\' && full[i - 1] != L'\\' && full[i - 1] != L':') {
      CreateDirectoryW(full.substr(0, i).c_str(), nullptr);
    }
  }
  CreateDirectoryW(full.c_str(), nullptr);
}

namespace {

UINT messageBoxStyle(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning:
      return MB_OK | MB_ICONWARNING;
  }
  return MB_OK;
}

}  // namespace

void System::showMessage(std::string_view text, std::string_view caption, MessageKind kind) {
  const auto wideText = u16(text);
  const auto wideCaption = u16(caption);
  const auto messageBox = messageBox_.get();
  if (!wideText || !wideCaption || !messageBox) return;  // nothing that could be shown
  messageBox(nullptr, wide(*wideText), wide(*wideCaption),
             messageBoxStyle(kind));  // only OK to press: the answer says nothing
}

void System::shellOpen(const std::string& address) {
  const auto wideAddress = u16(address);
  const auto shellExecute = shellExecute_.get();
  if (!wideAddress || !shellExecute) return;
  // The shell's answer is not reported to anyone: the user sees the browser open or not.
  shellExecute(nullptr, L"open", wide(*wideAddress), nullptr, nullptr, SW_SHOWNORMAL);
}

void setApplicationId() {
  using SetIdFunction = HRESULT(WINAPI*)(PCWSTR);
  SystemFunction<SetIdFunction> setId{L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID"};
  // Without an id the windows group as Windows and the runtime decide.
  if (const auto set = setId.get()) ignoreFailure(set(widen(kApplicationId).c_str()));
}

}  // namespace korvalinde::win32
