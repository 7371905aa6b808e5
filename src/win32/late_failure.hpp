// WebView2 failed after it had taken a request (an environment, a browser,
// or the process a browser ran in): nothing the program could show would
// help, so it says which step failed and how, and ends (core/late_failure.hpp).
#pragma once
#include <windows.h>

#include <string_view>

#include "core/late_failure.hpp"

namespace korvalinde::win32 {

[[noreturn]] inline void failLate(std::string_view text, HRESULT result) {
  endWithLateFailure(text, static_cast<unsigned long>(result));
}

}  // namespace korvalinde::win32
