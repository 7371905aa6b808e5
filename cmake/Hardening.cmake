# The Linux program gets the hardening Debian builds its own packages with
# (dpkg-buildflags): checked buffer functions where the size is known, and
# stack protection. Fortification needs the optimiser, so not in Debug builds,
# and not in the sanitizer build.
if(NOT WIN32 AND NOT KORVALINDE_SANITIZE)
  add_compile_options(-fstack-protector-strong
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
