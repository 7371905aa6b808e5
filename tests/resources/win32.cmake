list(APPEND _env "KORVALINDE_MAKER_DOMAIN=${KORVALINDE_MAKER_DOMAIN}" "KORVALINDE_COPYRIGHT=${KORVALINDE_COPYRIGHT}"
     "KORVALINDE_VERSION=${PROJECT_VERSION}" "KORVALINDE_EXE=$<TARGET_FILE:korvalinde>"
     "KORVALINDE_WINE_WORK=${CMAKE_BINARY_DIR}/tests/e2e/wine/work" "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/e2e/wine")
add_test(NAME resources.exe
         COMMAND "${KORVALINDE_DEBIAN_PYTHON3}" test_exe_resources.py $<TARGET_FILE:korvalinde>
         WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
add_test(NAME resources.wine
         COMMAND "${KORVALINDE_DEBIAN_PYTHON3}" -m unittest -v test_wine_resources
         WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
set_tests_properties(resources.exe resources.wine PROPERTIES LABELS resources ENVIRONMENT "${_env}")
# Starts from the Wine tests' prepared prefix.
set_tests_properties(resources.wine PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine_prefix)
