# Cross-compiling Korvalinde.exe on Debian with MinGW-w64 (win32 threads flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-win32)
set(CMAKE_CXX_COMPILER ${_triple}-g++-win32)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_STRIP ${_triple}-strip)
set(CMAKE_OBJDUMP ${_triple}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every function and datum in a section of its own, so the linker can drop what
# the program never reaches: most of the statically linked C++ library.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
# No run-time type information: the program asks no object for its type, and
# each COM handler (a template over its lambda) would carry a type name of a
# few hundred bytes (6.5 KB in all). Exceptions keep the type data they need.
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections -fno-rtti")
# Size before speed throughout (-Oz, not CMake's -Os): nothing in the shell is
# hot enough to notice.
set(CMAKE_C_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "Flags for size-optimised C builds")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "Flags for size-optimised C++ builds")
# One self-contained executable: no libstdc++ or libgcc DLL beside it (with the
# win32 thread model there is no winpthread either).
# Linked by LLVM's lld, which keeps less than GNU ld (36 KB on this program).
# Debian's MinGW GCC is built with GNU ld's path fixed in, so -fuse-ld=lld is
# ignored; a driver file (GCC's -specs option) names lld as the linker instead,
# run by mingw-lld-link.py on copies of the objects where each function is a
# COMDAT section, the only kind lld's --gc-sections drops (22 KB).
find_program(KORVALINDE_PYTHON NAMES python3 REQUIRED)
set(KORVALINDE_LLD_LINK "${CMAKE_CURRENT_LIST_DIR}/mingw-lld-link.py")
if("${KORVALINDE_PYTHON} ${KORVALINDE_LLD_LINK}" MATCHES " .* ")
  message(FATAL_ERROR "GCC's driver file splits its linker command at spaces: "
                      "build from a path without one (${KORVALINDE_LLD_LINK})")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/mingw-lld-driver.txt.in" "${CMAKE_BINARY_DIR}/mingw-lld-driver.txt" @ONLY)
set(_lld_driver "-specs=${CMAKE_BINARY_DIR}/mingw-lld-driver.txt")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ ${_lld_driver} -Wl,--gc-sections")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ ${_lld_driver}")
