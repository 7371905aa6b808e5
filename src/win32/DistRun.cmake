# Puts EXE into the folder OUT (emptied first) with a SHA256SUMS file beside it,
# in the form `sha256sum -c` reads.
get_filename_component(_name "${EXE}" NAME)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(COPY_FILE "${EXE}" "${OUT}/${_name}")
file(SHA256 "${OUT}/${_name}" _sum)
file(WRITE "${OUT}/SHA256SUMS" "${_sum}  ${_name}\n")
