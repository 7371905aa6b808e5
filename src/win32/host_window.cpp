// Start reading at the HostWindow constructor: class, icon and placement;
// then the window procedure, which hands the browser what concerns it and
// the owner the user's close, the page's close and the window's end.
#include "win32/host_window.hpp"

#include "core/constants.hpp"
#include "core/placement.hpp"
#include "core/text.hpp"
#include "win32/appearance.hpp"
#include "win32/com.hpp"
#include "win32/messages.hpp"
#include "win32/user_input.hpp"

namespace korvalinde::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvalindeWindow";
// The executable's icon, as resources/korvalinde.rc.in numbers it.
constexpr unsigned kWindowIconId = 1;

UINT milliseconds(SteadyDuration duration) {
  return static_cast<UINT>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()) + 1;
}

// The area outside the task bars of the monitor a window is on (no window:
// the primary monitor); empty if unknown.
Rect workAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return {};
  const RECT& area = monitor.rcWork;
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

// Over `opener`, cascaded, at `wanted` as far as its work area allows;
// nothing without an opener whose place is known.
std::optional<Rect> overOpener(HWND opener, Size wanted) {
  RECT frame{};
  if (!opener || !GetWindowRect(opener, &frame)) return std::nullopt;
  return cascadedWindow({frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top}, wanted,
                        workAreaOf(opener));
}

// Over its opener, or centred on the primary screen, or where the system
// places new windows; never larger than the work area.
Rect placement(const WindowOptions& options, HWND opener) {
  const Size wanted{static_cast<int>(options.width), static_cast<int>(options.height)};
  if (const auto over = overOpener(opener, wanted)) return *over;
  const Rect work = workAreaOf(nullptr);
  if (options.centre) {
    return placedWindow({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, work, wanted);
  }
  const Size size = fittedSize(wanted, work);
  return {CW_USEDEFAULT, CW_USEDEFAULT, size.width, size.height};
}

}  // namespace

HostWindow::HostWindow(const WindowOptions& options, Bridge& bridge, HostWindowOwner& owner,
                       std::optional<PageArea> pageArea, HWND opener)
    : owner_(owner), host_(bridge, owner), keepFocus_(options.keepFocus) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Null when the executable has no such icon: the class then gets the default one.
  const auto icon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kWindowIconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hIconSm = icon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  // A failure (the class exists from an earlier window, or cannot be made)
  // shows up as CreateWindowExW failing, if it matters at all.
  RegisterClassExW(&windowClass);

  const auto title = u16(options.title);
  const Rect place = placement(options, opener);
  window_ = CreateWindowExW(0, kWindowClass, title ? wide(*title) : L"", WS_OVERLAPPEDWINDOW, place.x, place.y,
                            place.width, place.height, nullptr, nullptr, instance, this);
  if (!window_) return;
  followAppMode(window_);
  if (pageArea) fitPageArea(*pageArea, opener);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetFocus(window_);
}

// Before the window is shown, once it is on the monitor it opens on: the
// outer size around that many CSS pixels at the monitor's scale, over the
// opener again at that size.
void HostWindow::fitPageArea(const PageArea& area, HWND opener) {
  const UINT dpi = GetDpiForWindow(window_);
  RECT outer{0, 0, devicePixels(area.width, dpi), devicePixels(area.height, dpi)};
  // Without either, the window keeps the size it was made with.
  if (dpi == 0 || !AdjustWindowRectExForDpi(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi)) return;
  const Size size = fittedSize({outer.right - outer.left, outer.bottom - outer.top}, workAreaOf(window_));
  const auto over = overOpener(opener, size);
  const Rect at = over.value_or(Rect{0, 0, size.width, size.height});
  SetWindowPos(window_, nullptr, at.x, at.y, at.width, at.height,
               (over ? 0 : SWP_NOMOVE) | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The browser's window is a child of this one and hears nothing of its
// activation, restore or focus: the focus is handed on to it whenever this
// window has it, and never while the window is minimised.
void HostWindow::takeFocus() {
  if (keepFocus_ && window_ && GetFocus() == window_ && !IsIconic(window_)) host_.moveFocus();
}

void HostWindow::bringForward() {
  if (!window_) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  // Refused while another program has the foreground and the user is busy
  // there: Windows then flashes the task bar button instead.
  static_cast<void>(SetForegroundWindow(window_));
}

bool HostWindow::isActive() const { return window_ && GetForegroundWindow() == window_; }

void HostWindow::fitBrowser() {
  if (!window_) return;
  fullScreen_.set(window_, false);  // a browser made anew has no full-screen page
  host_.fitTo(window_);
  if (minimised_) host_.setVisible(false);
  // The window was activated before the browser existed to take the focus.
  takeFocus();
}

LRESULT CALLBACK HostWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handleMessage(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT HostWindow::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // A minimised window shows nothing: WebView2 asks its hosts to stop
      // the browser rendering then.
      if (wParam == SIZE_MINIMIZED) {
        minimised_ = true;
        host_.setVisible(false);
        break;
      }
      if (minimised_) {
        minimised_ = false;
        host_.setVisible(true);
        takeFocus();  // the window kept the focus while minimised
      }
      host_.fitTo(window);
      break;
    case WM_MOVE:
    case WM_MOVING:
      host_.parentMoved();
      break;
    case WM_DPICHANGED: {
      // On a monitor of another scale the browser rescales its content by
      // itself; the frame takes the rectangle Windows suggests for the new
      // scale, and the browser is fitted to it on WM_SIZE. A full-screen
      // window covers its monitor instead.
      if (fullScreen_.on()) {
        fullScreen_.cover(window);
        return 0;
      }
      const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) break;
      watchUserInput(window);
      // The click that brings the window forward comes before its raw input is watched.
      if (LOWORD(wParam) == WA_CLICKACTIVE) host_.userInput();
      host_.retryNow();  // the user is back: a good moment to try the application again
      break;             // the default handling gives this window the focus, unless it is minimised
    case WM_SETFOCUS:
      takeFocus();
      return 0;
    case WM_SETTINGCHANGE:
      settingChanged(window, lParam);
      break;
    case WM_ACTIVATEAPP:
      if (!wParam) stopWatchingUserInput();
      break;
    case WM_INPUT:
      if (isUserPress(lParam)) userPressed();
      break;  // DefWindowProcW frees the report
    case WM_TIMER:
      if (wParam == kHangTimer) {
        checkHang();
        return 0;
      }
      if (wParam != kRetryTimer) break;
      owner_.retriesDue();
      return 0;
    case kRetryNow:
      host_.retryNow();
      return 0;
    case kPageMessagesWaiting:
      host_.answerPageMessages();
      return 0;
    case kBrowserFailed:
      owner_.browserFailed(*this, static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(wParam));
      return 0;
    case WM_CLOSE:
      owner_.userClosed(*this);
      return 0;
    case kPageClosed:
      owner_.pageClosed(*this);
      return 0;
    case kPageAgreedToClose:
      destroy();
      return 0;
    case kHangAnswered:
      hangAnswered(static_cast<Answer>(wParam));
      return 0;
    case kDownloadsAnswered:
      owner_.downloadsAnswered(static_cast<Answer>(wParam) == Answer::second);
      return 0;
    case kFullScreenChanged:
      fullScreen_.set(window, host_.containsFullScreenElement());
      return 0;
    case WM_DESTROY:
      question_.hide();
      KillTimer(window, kHangTimer);
      owner_.windowDestroyed(*this);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The page's question must not sit under the window the user closed. While
// the page may be asking, its window counts as showing a question: from the
// navigation that asks until the window goes (the page agreed) or the user's
// next press in it. WebView2 raises nothing at all when the user stays on
// the page, so the press that answered is the only sign of that; a press
// beside the question ends it too early, which costs no more than a hang
// question shown over it.
bool HostWindow::askToClose() {
  if (!window_ || hang_.hung()) return false;
  if (!host_.askToClose()) return false;
  if (!leaveQuestion_) owner_.leaveQuestion(*this, true);
  leaveQuestion_ = true;
  return true;
}

void HostWindow::userPressed() {
  host_.userInput();
  if (leaveQuestion_) owner_.leaveQuestion(*this, false);
  leaveQuestion_ = false;
}

// Asked once per hang; the timer notices when the reports stop.
void HostWindow::pageUnresponsive() {
  if (!window_) return;
  // Not made: the user is not asked, and the page keeps waiting as before.
  if (hang_.unresponsive(std::chrono::steady_clock::now()) &&
      question_.show(window_, {kHangQuestion, kHangDetail, kHangWaitButton, kHangReloadButton}, kHangAnswered)) {
    owner_.hangQuestion(*this, true);
  }
  SetTimer(window_, kHangTimer, milliseconds(hang_.repeatsWithin()), nullptr);
}

void HostWindow::recover(long code) {
  if (code == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    owner_.browserProcessExited(*this);
    return;
  }
  // The renderer took only this page, which shows WebView2's error page
  // until it is loaded again: WebView2 brings back only GPU and utility
  // processes by itself.
  host_.reload();
}

void HostWindow::checkHang() {
  const auto now = std::chrono::steady_clock::now();
  if (hang_.reportsStopped(now)) {
    pageAnswers();
    return;
  }
  // A timer that fired early: again when the reports are overdue.
  SetTimer(window_, kHangTimer, milliseconds(hang_.repeatsWithin()), nullptr);
}

void HostWindow::hangAnswered(Answer answer) {
  if (answer == Answer::first) {  // wait
    hideHangQuestion();
    hang_.wait(std::chrono::steady_clock::now());
    return;
  }
  // The user gives up what the page held, knowingly.
  pageAnswers();
  host_.reload();
}

void HostWindow::pageAnswers() {
  KillTimer(window_, kHangTimer);
  hideHangQuestion();
  hang_.responsive();
}

void HostWindow::hideHangQuestion() {
  if (!question_.shown()) return;
  question_.hide();
  owner_.hangQuestion(*this, false);
}

HostWindow::~HostWindow() { destroy(); }

void HostWindow::destroy() {
  if (window_) DestroyWindow(window_);  // clears window_ on WM_NCDESTROY
  window_ = nullptr;
  host_.close();
}

}  // namespace korvalinde::win32
