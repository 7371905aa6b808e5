# korvalinde_warnings: the warnings every target of the project is built with.
option(KORVALINDE_WERROR "Treat compiler warnings as errors" OFF)

add_library(korvalinde_warnings INTERFACE)
target_compile_options(korvalinde_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                       -Wno-sign-conversion $<$<BOOL:${KORVALINDE_WERROR}>:-Werror>)
