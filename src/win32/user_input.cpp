#include "win32/user_input.hpp"

#include <initializer_list>

namespace korvalinde::win32 {
namespace {

// The devices watched, as HID usage page and usage.
constexpr USHORT kMouseUsage[] = {0x01, 0x02};
constexpr USHORT kKeyboardUsage[] = {0x01, 0x06};
constexpr USHORT kTouchScreenUsage[] = {0x0D, 0x04};  // not a pen: a pen reports while it only hovers
constexpr USHORT kButtonsDown = RI_MOUSE_BUTTON_1_DOWN | RI_MOUSE_BUTTON_2_DOWN | RI_MOUSE_BUTTON_3_DOWN |
                                RI_MOUSE_BUTTON_4_DOWN | RI_MOUSE_BUTTON_5_DOWN;

void registerDevices(DWORD flags, HWND window) {
  // One call each: a failure for one kind of device leaves the others
  // watched. Ignored on purpose: unwatched, only the application's own
  // pages may call the program, which is the safe side.
  for (const USHORT* kind : {kMouseUsage, kKeyboardUsage, kTouchScreenUsage}) {
    const RAWINPUTDEVICE device{kind[0], kind[1], flags, window};
    static_cast<void>(RegisterRawInputDevices(&device, 1, sizeof device));
  }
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

void takeWaitingUserInput() {
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_INPUT, WM_INPUT, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace korvalinde::win32
