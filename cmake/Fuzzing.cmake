# The fuzz build: everything instrumented for libFuzzer's coverage, and the
# harnesses (tests/fuzz) linked with libFuzzer itself. The sanitizers run
# under the fuzzers too (cmake/Sanitizers.cmake).
option(KORVALINDE_FUZZ "Build the core's libFuzzer harnesses (clang), instrumented, with ASan and UBSan" OFF)

if(KORVALINDE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVALINDE_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
