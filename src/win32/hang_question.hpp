// The question to the user when a window's page stops answering: a small
// modeless dialog owned by the window, so the program's own message loop
// goes on (never a modal loop inside a WebView2 event), and the question can
// go away by itself once the page answers again.
#pragma once
#include <windows.h>

namespace korvalinde::win32 {

// The user's answer, posted to the owner window as kHangAnswered's wParam.
enum class HangAnswer : WPARAM { wait = 1, reload = 2 };

class HangQuestion {
 public:
  HangQuestion() = default;
  ~HangQuestion() { hide(); }
  HangQuestion(const HangQuestion&) = delete;
  HangQuestion& operator=(const HangQuestion&) = delete;

  void show(HWND owner);
  void hide();
  bool shown() const { return dialog_ && IsWindow(dialog_); }

  // Keyboard input of a question (Tab, Enter, Escape) goes to its buttons;
  // true when `message` was such input, taken by the question.
  static bool takeInput(MSG& message);

 private:
  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  HWND dialog_ = nullptr;
};

}  // namespace korvalinde::win32
