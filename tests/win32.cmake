add_subdirectory(e2e/wine)
