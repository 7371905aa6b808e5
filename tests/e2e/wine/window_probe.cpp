// Does to one of the program's windows, named by its handle in hexadecimal,
// what the taskbar or the user would: minimise, restore, activate or close it; or
// reads the question a window put up (the dialog it owns) and presses one
// of its buttons. Xvfb has no window manager, and keys go to whichever
// window Wine last focused.
//   window_probe close|minimize|restore|activate <window>
//   window_probe question <window>      prints the dialog's texts, one a line; 5: none
//   window_probe press <window> <id>    the dialog's button with that control id
//   window_probe workarea 0             prints the desktop's work area: left top right bottom
//   window_probe foreground 0           prints the foreground window's handle (a dialog's: its owner's)
//   window_probe title <window>         prints the window's title
//   window_probe place <window>         prints its rectangle: left top right bottom
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
  HWND owner;
  HWND dialog = nullptr;
};

BOOL CALLBACK findDialog(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (GetWindow(window, GW_OWNER) != search->owner || std::wcscmp(name, L"#32770") != 0) return TRUE;
  search->dialog = window;
  return FALSE;
}

BOOL CALLBACK printText(HWND child, LPARAM) {
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  char utf8[2048] = {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  DWORD written = 0;
  if (length > 1) WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8, static_cast<DWORD>(length - 1), &written, nullptr);
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\n", 1, &written, nullptr);
  return TRUE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command, int) {
  wchar_t action[16] = {};
  unsigned long long handle = 0;
  unsigned id = 0;
  if (std::swscanf(command, L"%15ls %llx %u", action, &handle, &id) < 2) return 2;
  if (std::wcscmp(action, L"workarea") == 0) {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return 5;
    std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
    return std::fflush(stdout) == 0 ? 0 : 6;
  }
  if (std::wcscmp(action, L"foreground") == 0) {
    const HWND front = GetAncestor(GetForegroundWindow(), GA_ROOTOWNER);
    std::printf("%llx\n", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(front)));
    return std::fflush(stdout) == 0 ? 0 : 6;
  }
  const HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(handle));
  if (!IsWindow(window)) return 3;
  if (std::wcscmp(action, L"activate") == 0) return SetForegroundWindow(window) ? 0 : 4;
  if (std::wcscmp(action, L"title") == 0) {
    printText(window, 0);
    return 0;
  }
  if (std::wcscmp(action, L"place") == 0) {
    RECT place{};
    if (!GetWindowRect(window, &place)) return 5;
    std::printf("%ld %ld %ld %ld\n", place.left, place.top, place.right, place.bottom);
    return std::fflush(stdout) == 0 ? 0 : 6;
  }
  if (std::wcscmp(action, L"close") == 0) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 4;
  if (std::wcscmp(action, L"question") == 0 || std::wcscmp(action, L"press") == 0) {
    Search search{window};
    EnumWindows(&findDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.dialog) return 5;
    if (action[0] == L'q') {
      EnumChildWindows(search.dialog, &printText, 0);
      return 0;
    }
    return PostMessageW(search.dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) ? 0 : 4;
  }
  ShowWindow(window, std::wcscmp(action, L"minimize") == 0 ? SW_MINIMIZE : SW_RESTORE);
  return 0;
}
