option(KORVALINDE_WERROR "Treat compiler warnings as errors" OFF)
option(KORVALINDE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(korvalinde_warnings INTERFACE)
target_compile_options(korvalinde_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                       -Wno-sign-conversion $<$<BOOL:${KORVALINDE_WERROR}>:-Werror>)

option(KORVALINDE_FUZZ "Build the core's libFuzzer harnesses (clang), instrumented, with ASan and UBSan" OFF)

if(KORVALINDE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVALINDE_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KORVALINDE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The Linux program gets the hardening Debian builds its own packages with
# (dpkg-buildflags): checked buffer functions where the size is known, and
# stack protection. Fortification needs the optimiser, so not in Debug builds.
if(NOT WIN32 AND NOT KORVALINDE_SANITIZE)
  add_compile_options(-fstack-protector-strong
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
