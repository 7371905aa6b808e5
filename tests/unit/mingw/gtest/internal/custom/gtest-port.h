// GoogleTest's own settings for MinGW's win32 thread model, found before its
// empty header of this name. That model's standard library has no std::mutex,
// on which GoogleTest builds one class, Notification: here it is made of a
// Windows event instead (notification.cpp); the rest of GoogleTest's Windows
// port uses Windows' own locks and threads already.
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

// A thread waits until another notifies it, once.
class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify();
  void WaitForNotification();

 private:
  void* event_;  // a HANDLE; no windows.h in every test
};

}  // namespace testing::internal
