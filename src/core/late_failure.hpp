// The way out when the browser engine fails after the program has started
// it: a line on standard error, the failing step's text and the code as
// eight hexadecimal digits, then kLateFailureStatus. No message box: the
// program has nothing to offer the user that would help.
#pragma once
#include <string_view>

namespace korvalinde {

[[noreturn]] void endWithLateFailure(std::string_view text, unsigned long code);

}  // namespace korvalinde
