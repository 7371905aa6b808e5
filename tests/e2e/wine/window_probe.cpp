// Does to one of the program's windows, named by its handle in hexadecimal,
// what the taskbar or the user would: minimise, maximise, restore or close
// it; or reads the question a window put up (the dialog it owns) and presses
// one of its buttons. Xvfb has no window manager, and keys go to whichever
// window Wine last focused. Coordinates are the screen's pixels.
//   window_probe close|minimize|maximize|restore <window>
//   window_probe question <window>      prints the dialog's texts, one a line; 5: none
//   window_probe press <window> <id>    the dialog's button with that control id
//   window_probe workarea 0             prints the desktop's work area: left top right bottom
//   window_probe state <window>         prints the window's rectangle (left top right bottom), its
//                                       style, whether it is maximised, and the rectangles of its
//                                       monitor and of that monitor's work area
//   window_probe activate <window>      activates another window of its own, then the program's
//                                       window, as Alt+Tab away and back does (also to a minimised one)
//   window_probe foreground 0           prints the foreground window's handle (a dialog's: its owner's)
//   window_probe title <window>         prints the window's title
//   window_probe place <window>         prints its rectangle: left top right bottom
//   window_probe themechange 0          tells every top-level window that the desktop's colours
//                                       changed, as Windows does when the user switches the app mode
//                                       (WM_SETTINGCHANGE "ImmersiveColorSet")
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

void printRect(const RECT& rect) { std::printf("%ld %ld %ld %ld ", rect.left, rect.top, rect.right, rect.bottom); }

int printState(HWND window) {
  RECT rect{};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetWindowRect(window, &rect) ||
      !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return 5;
  }
  printRect(rect);
  std::printf("%lu %d ", static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)), IsZoomed(window) ? 1 : 0);
  printRect(monitor.rcMonitor);
  printRect(monitor.rcWork);
  std::printf("\n");
  return std::fflush(stdout) == 0 ? 0 : 6;
}

// Pumps this thread's messages for a while, so that activation settles.
void settle() {
  for (int round = 0; round < 20; ++round) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(25);
  }
}

int activate(HWND window) {
  const HWND other =
      CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  if (!other) return 5;
  SetForegroundWindow(other);
  settle();
  const bool back = SetForegroundWindow(window);
  settle();
  DestroyWindow(other);
  return back ? 0 : 4;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command, int) {
  wchar_t action[16] = {};
  unsigned long long handle = 0;
  unsigned id = 0;
  if (std::swscanf(command, L"%15ls %llx %u", action, &handle, &id) < 2) return 2;
  // The program's own pixels, whatever the scale.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (std::wcscmp(action, L"themechange") == 0) {
    return SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                               SMTO_ABORTIFHUNG, 10000, nullptr)
               ? 0
               : 4;
  }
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
  if (std::wcscmp(action, L"activate") == 0) return activate(window);
  if (std::wcscmp(action, L"state") == 0) return printState(window);
  const bool minimise = std::wcscmp(action, L"minimize") == 0;
  ShowWindow(window, minimise ? SW_MINIMIZE : std::wcscmp(action, L"maximize") == 0 ? SW_MAXIMIZE : SW_RESTORE);
  return 0;
}
