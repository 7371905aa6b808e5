# Configures the project with each application address and checks that the
# settings check takes or refuses it. An unknown shell stops every configure
# right after the settings are checked, so each case takes a moment.
#   cmake -DSOURCE=<repo> -DWORK=<folder> -P settings_test.cmake
set(_accepted "https://app.example.org" "https://localhost" "https://a-b.c-d.example")
set(_refused "http://app.example.org" "https://app.example.org/" "https://app.example.org/path"
             "https://app.example.org:443" "https://app.example.org?q" "https://app.example.org#f"
             "https://" "https://-bad.example" "https://user@app.example.org" "HTTPS://app.example.org"
             "http://127.0.0.1:47613")
set(_dev_accepted "http://127.0.0.1:47613" "https://app.example.org")
set(_dev_refused "http://127.0.0.1:0" "http://127.0.0.1:70000" "http://127.0.0.1" "http://localhost:47613"
                 "http://127.0.0.1:47613/x")

set(_failures 0)
function(check address dev expect_accepted)
  file(REMOVE_RECURSE "${WORK}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" "-DKORVALINDE_APP_ADDRESS=${address}"
            "-DKORVALINDE_DEV_ADDRESSES=${dev}" -DKORVALINDE_SHELL=none
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _result)
  string(FIND "${_err}" "KORVALINDE_APP_ADDRESS is '${address}'" _refusal)
  string(FIND "${_err}" "KORVALINDE_SHELL must be" _reached_shell)
  if(expect_accepted AND NOT (_refusal EQUAL -1 AND _reached_shell GREATER -1))
    message(SEND_ERROR "refused but should be taken (dev=${dev}): ${address}\n${_err}")
    math(EXPR _f "${_failures} + 1")
    set(_failures ${_f} PARENT_SCOPE)
  elseif(NOT expect_accepted AND _refusal EQUAL -1)
    message(SEND_ERROR "taken but should be refused (dev=${dev}): ${address}\n${_err}")
    math(EXPR _f "${_failures} + 1")
    set(_failures ${_f} PARENT_SCOPE)
  endif()
endfunction()

foreach(_a IN LISTS _accepted)
  check("${_a}" OFF TRUE)
endforeach()
foreach(_a IN LISTS _refused)
  check("${_a}" OFF FALSE)
endforeach()
foreach(_a IN LISTS _dev_accepted)
  check("${_a}" ON TRUE)
endforeach()
foreach(_a IN LISTS _dev_refused)
  check("${_a}" ON FALSE)
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} address cases went wrong")
endif()
