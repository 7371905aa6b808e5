add_test(NAME resources.install
         COMMAND "${KORVALINDE_DEBIAN_PYTHON3}" -m unittest -v test_install
         WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
set_tests_properties(resources.install PROPERTIES LABELS resources
                     ENVIRONMENT "${_env};KORVALINDE_BUILD=${CMAKE_BINARY_DIR};KORVALINDE_CMAKE=${CMAKE_COMMAND};KORVALINDE_APP_ID=${KORVALINDE_APP_ID}")
