# AddressSanitizer and UndefinedBehaviorSanitizer over the whole build, for the
# sanitizer build and under the fuzzers (KORVALINDE_FUZZ, cmake/Fuzzing.cmake).
# KORVALINDE_SANITIZE alone marks the sanitizer build, whose program and tests
# make room for the sanitizers' runtime.
option(KORVALINDE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(KORVALINDE_SANITIZE OR KORVALINDE_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
