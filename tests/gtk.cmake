add_subdirectory(page)
add_subdirectory(e2e/linux)
