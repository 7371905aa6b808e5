# The Windows release artefact: the `dist` target, Korvalinde.exe with a
# SHA256SUMS file beside it in dist/korvalinde-<version>-windows-x64/.
set(KORVALINDE_DIST_DIR "${CMAKE_BINARY_DIR}/dist/korvalinde-${PROJECT_VERSION}-windows-x64")
add_custom_target(dist
  COMMAND "${CMAKE_COMMAND}" "-DEXE=$<TARGET_FILE:korvalinde>" "-DOUT=${KORVALINDE_DIST_DIR}"
          -P "${CMAKE_CURRENT_LIST_DIR}/DistRun.cmake"
  DEPENDS korvalinde "${CMAKE_CURRENT_LIST_DIR}/DistRun.cmake"
  COMMENT "Korvalinde.exe and SHA256SUMS in ${KORVALINDE_DIST_DIR}"
  VERBATIM)
# tests/package checks the folder.
set(KORVALINDE_DIST_DIR "${KORVALINDE_DIST_DIR}" PARENT_SCOPE)
