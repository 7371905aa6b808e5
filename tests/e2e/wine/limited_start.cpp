// Starts a program as Windows starts it for an administrator who has not
// confirmed elevation: with the limited token linked to this process's own.
// A process Wine starts is elevated (test-platform.md, "Tokens"); its child
// started this way is not. Passes on its standard handles and environment,
// waits, and ends with the program's exit status.
//   limited_start <program> [arguments]
//   status 3: the linked token is missing or elevated itself; 4: no start
#include <windows.h>

#include <string>

namespace {

class Handle {
 public:
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_) CloseHandle(handle_);
  }
  HANDLE* put() { return &handle_; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

bool isElevated(HANDLE token) {
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command, int) {
  Handle own;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.put())) return 3;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &size)) return 3;
  Handle limited;
  *limited.put() = linked.LinkedToken;
  if (isElevated(limited.get())) return 3;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring commandLine = command;  // CreateProcessAsUserW may write into it
  PROCESS_INFORMATION process{};
  if (!CreateProcessAsUserW(limited.get(), nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &process)) {
    return 4;
  }
  Handle child;
  Handle thread;
  *child.put() = process.hProcess;
  *thread.put() = process.hThread;
  WaitForSingleObject(child.get(), INFINITE);
  DWORD status = 4;
  GetExitCodeProcess(child.get(), &status);
  return static_cast<int>(status);
}
