/*
 * Reports a fatal failure on standard error and ends the process through std::exit, so static
 * destructors still run.
 */
#include "core/late_failure.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/constants.hpp"

namespace korvalinde {

void endWithLateFailure(std::string_view text, unsigned long code) {
  // The precision bounds the read, since a string_view need not end in a NUL.
  std::fprintf(stderr, "%.*s%08lx\n", static_cast<int>(text.size()), text.data(), code);
  std::fflush(stderr);
  std::exit(kLateFailureStatus);
}

}  // namespace korvalinde
