#include "win32/posted_step.hpp"

#include "win32/messages.hpp"

namespace korvalinde::win32 {
namespace {

constexpr wchar_t kStepClass[] = L"KorvalindeStep";

}  // namespace

PostedStep::PostedStep(Owner& owner) : owner_(owner) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW stepClass{};
  stepClass.cbSize = sizeof stepClass;
  stepClass.lpfnWndProc = windowProcedure;
  stepClass.hInstance = instance;
  stepClass.lpszClassName = kStepClass;
  // Registered by an earlier step, or not at all: CreateWindowExW tells.
  RegisterClassExW(&stepClass);
  window_ = CreateWindowExW(0, kStepClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Steps still on their way go with the window.
PostedStep::~PostedStep() {
  if (window_) DestroyWindow(window_);
}

void PostedStep::post() {
  if (!posted_ && window_) posted_ = PostMessageW(window_, kStepDue, 0, 0) != 0;
}

LRESULT CALLBACK PostedStep::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PostedStep*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message != kStepDue || !self) return DefWindowProcW(window, message, wParam, lParam);
  // Cleared first: the owner may post again from inside goOn().
  self->posted_ = false;
  self->owner_.goOn();
  return 0;
}

}  // namespace korvalinde::win32
