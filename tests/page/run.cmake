# Runs one page-test suite in its own folder; refuses to run without the npm
# packages, so a missing install reads as a failure with its remedy.
if(NOT EXISTS "${PAGE_DIR}/node_modules/playwright-core/package.json")
  message(FATAL_ERROR
    "tests/page/node_modules is missing: run `npm ci --prefix tests/page` first.")
endif()
# The scripts as the build embedded them, placeholders still in them.
set(ENV{KORVALINDE_SHIPPED_SCRIPTS} "${SHIPPED}")
execute_process(COMMAND "${NODE}" --test "${SUITE}"
  WORKING_DIRECTORY "${PAGE_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "page tests failed (node --test ${SUITE}: ${result})")
endif()
