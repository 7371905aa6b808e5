# The Linux release artefact: a Debian package made by CPack (`cpack` in the
# build folder), korvalinde_<version>_amd64.deb, of what `cmake --install`
# puts in place, its dependencies computed from the program.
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
# Beside the libraries read from the program: the GStreamer plugins its
# videos play with. WebKitGTK needs base and good (WebM, and the MP4
# container) but only recommends libav, without which H.264 and AAC, the
# web's most common video, fail with no word to the user; a machine that
# had WebKitGTK before, or installs without recommends, would never get it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
# Links reach the user's browser and mail program through xdg-open. Text
# fields check spelling in Dutch and in English (src/gtk/spelling.cpp):
# without a dictionary there is only no underline.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, hunspell-nl, hunspell-en-us")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
