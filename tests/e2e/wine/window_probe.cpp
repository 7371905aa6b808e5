// Does to one of the program's windows, named by its handle in hexadecimal,
// what the taskbar or the user would: minimise, restore or close it. Xvfb
// has no window manager, and keys go to whichever window Wine last focused.
#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command, int) {
  wchar_t action[16] = {};
  unsigned long long handle = 0;
  if (std::swscanf(command, L"%15ls %llx", action, &handle) != 2) return 2;
  const HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(handle));
  if (!IsWindow(window)) return 3;
  if (std::wcscmp(action, L"close") == 0) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 4;
  ShowWindow(window, std::wcscmp(action, L"minimize") == 0 ? SW_MINIMIZE : SW_RESTORE);
  return 0;
}
