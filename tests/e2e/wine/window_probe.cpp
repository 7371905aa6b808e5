// Does to one of the program's windows, named by its handle in hexadecimal,
// what the taskbar or the user would: minimise, restore or close it. Xvfb
// has no window manager, and keys go to whichever window Wine last focused.
// "workarea 0" prints the desktop's work area instead: left top right bottom.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command, int) {
  wchar_t action[16] = {};
  unsigned long long handle = 0;
  if (std::swscanf(command, L"%15ls %llx", action, &handle) != 2) return 2;
  if (std::wcscmp(action, L"workarea") == 0) {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return 5;
    std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
    return std::fflush(stdout) == 0 ? 0 : 6;
  }
  const HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(handle));
  if (!IsWindow(window)) return 3;
  if (std::wcscmp(action, L"close") == 0) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 4;
  ShowWindow(window, std::wcscmp(action, L"minimize") == 0 ? SW_MINIMIZE : SW_RESTORE);
  return 0;
}
