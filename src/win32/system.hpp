// The system services start-up needs, on Windows.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/shell.hpp"

namespace korvalinde::win32 {

// An environment variable's value; nothing when it is unset.
std::optional<std::wstring> environmentVariable(const wchar_t* name);

// A DLL export as the function type the caller knows it to have.
template <typename Function>
Function exportedFunction(HMODULE module, const char* name) {
  // Through the generic function type, which converts to any other without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A function of a system DLL, looked up by name on first use and kept.
template <typename Function>
class SystemFunction {
 public:
  SystemFunction(const wchar_t* library, const char* name) : library_(library), name_(name) {}
  // Null when the DLL or the export is missing.
  Function get() {
    if (!lookedUp_) {
      lookedUp_ = true;
      // Only from the system folder, never a copy planted beside the program;
      // the DLL stays loaded for the rest of the process.
      if (HMODULE module = LoadLibraryExW(library_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        function_ = exportedFunction<Function>(module, name_);
      }
    }
    return function_;
  }

 private:
  const wchar_t* library_;
  const char* name_;
  bool lookedUp_ = false;
  Function function_ = nullptr;
};

class System final : public SystemServices {
 public:
  std::string profileFolder() override;
  void createFolders(const std::string& path) override;
  void showMessage(std::string_view text, std::string_view caption, MessageKind kind) override;
  void shellOpen(const std::string& address) override;

 private:
  using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
  using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  SystemFunction<MessageBoxFunction> messageBox_{L"user32.dll", "MessageBoxW"};
  SystemFunction<ShellExecuteFunction> shellExecute_{L"shell32.dll", "ShellExecuteW"};
};

// Gives the process the program's one application id (the Linux program's
// too), before its first window and before anything of WebView2 runs:
// without it the runtime gives the window an id of its own, and a pinned
// shortcut and the running window can be two task bar buttons.
void setApplicationId();

}  // namespace korvalinde::win32
