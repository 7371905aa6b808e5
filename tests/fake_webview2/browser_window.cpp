/*
 * Makes a zero-sized child window and logs the focus changes and key presses it gets.
 * newBrowserWindow registers the class once, then stores the view number in the window, where the
 * window procedure reads it for its log lines.
 */
#include "browser_window.hpp"

#include "call_log.hpp"

namespace fake {
namespace {

LRESULT CALLBACK browserWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto view = static_cast<long long>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Entry("browserFocus").number("view", view).number("value", message == WM_SETFOCUS).write();
      return 0;
    case WM_KEYDOWN:
      Entry("pageKey").number("view", view).number("key", static_cast<long long>(wParam)).write();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      // Without this the update region stays dirty and Windows keeps sending WM_PAINT.
      ValidateRect(window, nullptr);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

HWND newBrowserWindow(HWND parent, int view) {
  constexpr wchar_t kClass[] = L"FakeWebView2Browser";
  const HINSTANCE instance = GetModuleHandleW(L"EmbeddedBrowserWebView.dll");
  // Static, so that a second window reuses the first result; registering the same class again
  // would fail.
  static const bool registered = [instance, &kClass] {
    WNDCLASSW definition{};
    definition.lpfnWndProc = browserWindowProcedure;
    definition.hInstance = instance;
    definition.lpszClassName = kClass;
    return RegisterClassW(&definition) != 0;
  }();
  if (!registered || !IsWindow(parent)) return nullptr;
  const HWND window = CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                      nullptr, instance, nullptr);
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, view);
  return window;
}

}  // namespace fake
