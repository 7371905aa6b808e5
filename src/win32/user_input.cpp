#include "user_input.hpp"

namespace korvalinde::win32 {
namespace {

// HID usage pages and usages of the devices watched.
constexpr USHORT kGenericDesktop = 0x01;
constexpr USHORT kMouse = 0x02;
constexpr USHORT kKeyboard = 0x06;
constexpr USHORT kDigitizer = 0x0D;
constexpr USHORT kTouchScreen = 0x04;  // not a pen: a pen reports while it only hovers
constexpr USHORT kButtonsDown = RI_MOUSE_BUTTON_1_DOWN | RI_MOUSE_BUTTON_2_DOWN | RI_MOUSE_BUTTON_3_DOWN |
                                RI_MOUSE_BUTTON_4_DOWN | RI_MOUSE_BUTTON_5_DOWN;

void registerDevices(DWORD flags, HWND window) {
  const RAWINPUTDEVICE devices[] = {
      {kGenericDesktop, kMouse, flags, window},
      {kGenericDesktop, kKeyboard, flags, window},
      {kDigitizer, kTouchScreen, flags, window},
  };
  // Ignored on purpose: unwatched, only the application's own pages may call
  // the program, which is the safe side.
  static_cast<void>(RegisterRawInputDevices(devices, ARRAYSIZE(devices), sizeof devices[0]));
}

}  // namespace

void watchUserInput(HWND window) { registerDevices(RIDEV_INPUTSINK, window); }

void stopWatchingUserInput() { registerDevices(RIDEV_REMOVE, nullptr); }

bool isUserPress(LPARAM rawInput) {
  const auto input = reinterpret_cast<HRAWINPUT>(rawInput);
  RAWINPUT raw{};
  UINT size = sizeof raw.header;
  if (GetRawInputData(input, RID_HEADER, &raw.header, &size, sizeof raw.header) == static_cast<UINT>(-1)) return false;
  // A touch screen reports only while it is touched; its report is of any size.
  if (raw.header.dwType == RIM_TYPEHID) return true;
  size = sizeof raw;
  if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof raw.header) == static_cast<UINT>(-1)) return false;
  if (raw.header.dwType == RIM_TYPEMOUSE) return (raw.data.mouse.usButtonFlags & kButtonsDown) != 0;
  return raw.data.keyboard.Message == WM_KEYDOWN || raw.data.keyboard.Message == WM_SYSKEYDOWN;
}

}  // namespace korvalinde::win32
