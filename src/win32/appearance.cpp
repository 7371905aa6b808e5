#include "win32/appearance.hpp"

#include <dwmapi.h>

#include <cwchar>

#include "win32/com.hpp"

namespace korvalinde::win32 {
namespace {

// The desktop's app mode, which Windows' Settings keeps for every program in
// this value (0: dark; missing: light). This is the desktop's own choice,
// read where Win32 programs read it, not a setting of the program's: it
// still keeps none in the registry. Microsoft's theme guide asks WinRT's
// UISettings for the same, which would bring the WinRT runtime in for one
// colour.
constexpr const wchar_t* kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kAppsUseLightTheme = L"AppsUseLightTheme";
// What WM_SETTINGCHANGE names when the user switched the mode.
constexpr const wchar_t* kColourSetChanged = L"ImmersiveColorSet";

// DWMWA_USE_IMMERSIVE_DARK_MODE; the Windows 10 builds before 20H1 know it
// only by the number before.
constexpr DWORD kDarkFrame = 20;
constexpr DWORD kDarkFrameBefore20H1 = 19;

bool desktopIsDark() {
  DWORD light = 1;
  DWORD size = sizeof light;
  return RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD, nullptr, &light,
                      &size) == ERROR_SUCCESS &&
         light == 0;
}

}  // namespace

void followAppMode(HWND window) {
  const BOOL dark = desktopIsDark() ? TRUE : FALSE;
  // Under a dark page, until it draws: black, a stock brush nobody has to
  // free. The class's, so every window at once: all of them follow the
  // same desktop.
  const auto background =
      dark ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(background));
  // Refused by both numbers (a Windows 10 before dark title bars): the frame stays light.
  if (FAILED(DwmSetWindowAttribute(window, kDarkFrame, &dark, sizeof dark))) {
    ignoreFailure(DwmSetWindowAttribute(window, kDarkFrameBefore20H1, &dark, sizeof dark));
  }
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void settingChanged(HWND window, LPARAM setting) {
  const auto* name = reinterpret_cast<const wchar_t*>(setting);
  if (name && std::wcscmp(name, kColourSetChanged) == 0) followAppMode(window);
}

}  // namespace korvalinde::win32
