/*
 * Work is put off by queueing it and posting one message per item to a hidden window; the
 * program's message loop then runs one item per message, oldest first. The window belongs to the
 * thread that first defers work, and the queue has no lock, so callers must stay on that thread.
 */
#include "task_queue.hpp"

#include <windows.h>

#include <deque>

#include "call_log.hpp"

namespace fake {
namespace {

constexpr UINT kRunTask = WM_APP + 0x2f;

std::deque<std::function<void()>>& tasks() {
  static auto* queue = new std::deque<std::function<void()>>;
  return *queue;
}

LRESULT CALLBACK taskWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunTask) return DefWindowProcW(window, message, wParam, lParam);
  if (tasks().empty()) return 0;
  auto work = std::move(tasks().front());
  // Removed before it runs, since the work may queue more or pump messages itself.
  tasks().pop_front();
  work();
  return 0;
}

HWND taskWindow() {
  static const HWND window = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = taskWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(L"EmbeddedBrowserWebView.dll");
    windowClass.lpszClassName = L"FakeWebView2Tasks";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
  }();
  return window;
}

}  // namespace

void later(std::function<void()> work) {
  if (knob(L"KORVALINDE_FAKE_WEBVIEW2_SYNC") == L"1") {
    work();
    return;
  }
  tasks().push_back(std::move(work));
  PostMessageW(taskWindow(), kRunTask, 0, 0);
}

}  // namespace fake
