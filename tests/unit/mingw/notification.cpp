#include "gtest/internal/custom/gtest-port.h"

#include <windows.h>

namespace testing::internal {

// Manual reset: once notified, every wait returns at once.
Notification::Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Notification::~Notification() {
  if (event_) CloseHandle(event_);
}

void Notification::Notify() { SetEvent(event_); }

void Notification::WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

}  // namespace testing::internal
