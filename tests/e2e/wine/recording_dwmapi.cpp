// A dwmapi.dll that records what the program asks of the window manager,
// where Wine's own only stubs it and a relay trace shows only the address of
// the value: one JSON line per DwmSetWindowAttribute call, appended to the
// file KORVALINDE_DWM_LOG names, {"window": "<handle>", "attribute": n, "value": n}.
// KORVALINDE_DWM_REFUSE names one attribute number refused with E_INVALIDARG,
// as a Windows that does not know it refuses it.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

DWORD knob(const wchar_t* name) {
  wchar_t value[32] = {};
  return GetEnvironmentVariableW(name, value, 32) ? std::wcstoul(value, nullptr, 10) : 0;
}

void record(HWND window, DWORD attribute, DWORD value) {
  wchar_t path[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"KORVALINDE_DWM_LOG", path, MAX_PATH)) return;
  const HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  char line[128];
  const int length = std::snprintf(line, sizeof line, "{\"window\": \"%llx\", \"attribute\": %lu, \"value\": %lu}\n",
                                   static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)),
                                   static_cast<unsigned long>(attribute), static_cast<unsigned long>(value));
  DWORD written = 0;
  WriteFile(log, line, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(log);
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  if (!value || size < sizeof(DWORD)) return E_INVALIDARG;
  record(window, attribute, *static_cast<const DWORD*>(value));
  return attribute == knob(L"KORVALINDE_DWM_REFUSE") ? E_INVALIDARG : S_OK;
}
