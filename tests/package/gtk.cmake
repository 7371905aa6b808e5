find_program(KORVALINDE_CPACK cpack HINTS "${CMAKE_COMMAND}/.." REQUIRED)
list(APPEND _env "KORVALINDE_CPACK=${KORVALINDE_CPACK}" "KORVALINDE_APP_ID=${KORVALINDE_APP_ID}"
     "KORVALINDE_APP_ADDRESS=${KORVALINDE_APP_ADDRESS}" "KORVALINDE_ARTWORK=${PROJECT_SOURCE_DIR}/resources"
     "KORVALINDE_PROGRAM=/usr/bin/korvalinde" "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/e2e/linux")
# Starting the installed program serves the test application on its port,
# in a network of its own as the end-to-end tests do. Installing takes the
# machine's one package database: one such test at a time.
add_test(NAME package.deb
         COMMAND "${KORVALINDE_DEBIAN_PYTHON3}" "${PROJECT_SOURCE_DIR}/tests/support/own_network.py"
                 "${KORVALINDE_DEBIAN_PYTHON3}" -m unittest -v test_deb
         WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
set_tests_properties(package.deb PROPERTIES LABELS package ENVIRONMENT "${_env}" TIMEOUT 600
                     RESOURCE_LOCK korvalinde_package_install PROCESSORS 2)
