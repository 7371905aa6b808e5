// The program's own questions in one of its windows (a page that does not
// answer, downloads still running at the close): a small modeless dialog
// owned by the window, so the program's own message loop goes on (never a
// modal loop inside a WebView2 event), and the program can take the
// question away again by itself.
#pragma once
#include <windows.h>

#include <string_view>

namespace korvalinde::win32 {

// What the user answered, posted to the owner window as the wParam of the
// message show() was given.
enum class Answer : WPARAM {
  first = 1,  // the first button, the default: also Enter, Escape and the close box
  second = 2,
};

struct QuestionTexts {
  std::string_view question;
  std::string_view detail;
  std::string_view firstButton;
  std::string_view secondButton;
};

class Question {
 public:
  Question() = default;
  ~Question() { hide(); }
  Question(const Question&) = delete;
  Question& operator=(const Question&) = delete;

  // Asks in `owner`; the answer comes back to it as `answered`. False when
  // the dialog could not be made. No second one while one is up.
  bool show(HWND owner, const QuestionTexts& texts, UINT answered);
  void hide();
  bool shown() const { return dialog_ && IsWindow(dialog_); }

  // Keyboard input of a question (Tab, Enter, Escape) goes to its buttons;
  // true when `message` was such input, taken by the question.
  static bool takeInput(MSG& message);

 private:
  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  HWND dialog_ = nullptr;
  HWND owner_ = nullptr;
  UINT answered_ = 0;
};

}  // namespace korvalinde::win32
