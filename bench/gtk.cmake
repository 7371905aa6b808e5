find_package(PkgConfig REQUIRED)
pkg_check_modules(BARE_WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
add_executable(bare_webkit_window bare_webkit_window.cpp)
target_link_libraries(bare_webkit_window PRIVATE PkgConfig::BARE_WEBKITGTK korvalinde_warnings)
