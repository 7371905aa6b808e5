// Work that must not run inside the call that asks for it (a WebView2 event,
// a window's destruction) goes on from the message loop, on a message-only
// window (HWND_MESSAGE) of the session's own: never shown and closed by
// nobody else, so that none of the program's windows forwards messages back
// to the session, and no step waits on a window the user may close first.
#pragma once
#include <windows.h>

namespace korvalinde::win32 {

class PostedStep {
 public:
  // What goes on: the owner's goOn().
  class Owner {
   public:
    virtual void goOn() = 0;

   protected:
    ~Owner() = default;
  };

  // `owner` outlives the step.
  explicit PostedStep(Owner& owner);
  ~PostedStep();
  PostedStep(const PostedStep&) = delete;
  PostedStep& operator=(const PostedStep&) = delete;

  // Has owner.goOn() called from the message loop soon, never inside this
  // call; one goOn() answers every post before it. Without a window (none
  // could be made) or room in the queue, nothing goes on.
  void post();

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Owner& owner_;
  HWND window_ = nullptr;
  bool posted_ = false;  // a kStepDue is on its way
};

}  // namespace korvalinde::win32
