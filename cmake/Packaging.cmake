# The release artefacts, from the build's own files and settings:
# - Linux: a Debian package made by CPack (`cpack` in the build folder):
#   korvalinde_<version>_amd64.deb, its dependencies computed from the program;
# - Windows: the `dist` target, Korvalinde.exe with a SHA256SUMS file beside it
#   in dist/korvalinde-<version>-windows-x64/.
if(KORVALINDE_SHELL STREQUAL "win32")
  set(KORVALINDE_DIST_DIR "${CMAKE_BINARY_DIR}/dist/korvalinde-${PROJECT_VERSION}-windows-x64")
  add_custom_target(dist
    COMMAND "${CMAKE_COMMAND}" "-DEXE=$<TARGET_FILE:korvalinde>" "-DOUT=${KORVALINDE_DIST_DIR}"
            -P "${CMAKE_CURRENT_LIST_DIR}/DistRun.cmake"
    DEPENDS korvalinde "${CMAKE_CURRENT_LIST_DIR}/DistRun.cmake"
    COMMENT "Korvalinde.exe and SHA256SUMS in ${KORVALINDE_DIST_DIR}"
    VERBATIM)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalinde)
set(CPACK_PACKAGE_VENDOR "${KORVALINDE_MAKER_DOMAIN}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KORVALINDE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop window for the Korvalinde web application")
# Lines of at most 80 characters, as the package's extended description shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Korvalinde opens its web application in a window of its own, with a browser"
       "profile that keeps the user logged in between starts. Links to other sites"
       "open in the default web browser and mail addresses in the mail program, so"
       "the window always shows the application.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# Folders as Debian has them, whatever the umask of whoever packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korvalinde_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KORVALINDE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links reach the user's browser and mail program through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
