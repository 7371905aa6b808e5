add_subdirectory(e2e/wine)
add_subdirectory(link)
