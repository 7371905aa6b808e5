// A stand-in for shell32.dll's ShellExecuteW that does what the real one may
// do: pump the thread's window messages while it works (it starts programs,
// talks COM and DDE). It records each address, one line each, in the file
// KORVALINDE_TEST_SHELL_LOG names, then pumps for KORVALINDE_TEST_SHELL_PUMP_MS.
// The tests install it as the program's shell32.dll, for that program only.
#include <windows.h>

#include <cwchar>

namespace {

DWORD knobNumber(const wchar_t* name) {
  wchar_t value[32] = {};
  if (GetEnvironmentVariableW(name, value, 32) == 0) return 0;
  return std::wcstoul(value, nullptr, 10);
}

void record(const wchar_t* address) {
  wchar_t path[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"KORVALINDE_TEST_SHELL_LOG", path, MAX_PATH) == 0) return;
  const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char line[2048] = {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, address ? address : L"", -1, line, sizeof line - 1, nullptr, nullptr);
  if (length > 0) {
    line[length - 1] = '\n';
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  }
  CloseHandle(file);
}

}  // namespace

extern "C" __declspec(dllexport) HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
  record(file);
  const ULONGLONG until = GetTickCount64() + knobNumber(L"KORVALINDE_TEST_SHELL_PUMP_MS");
  while (GetTickCount64() < until) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // above 32: done
}
