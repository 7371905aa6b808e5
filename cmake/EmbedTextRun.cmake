include("${CMAKE_CURRENT_LIST_DIR}/CommentLines.cmake")
include("${FILL}")

# Every byte of Korvalinde.exe counts, and the program carries its page texts
# on every platform.
get_filename_component(_ext "${IN}" LAST_EXT)
if(_ext STREQUAL ".js")
  # The same script at a third of the size: cmake/shorten/shorten.js. Each
  # placeholder comes back in parentheses, so that what fills it stays one
  # expression wherever the shortened code put it.
  execute_process(COMMAND "${NODE}" "${SHORTENER}" "${IN}" "${OUT}.js.tmp" RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "could not shorten ${IN}")
  endif()
  file(READ "${OUT}.js.tmp" _text)
  file(REMOVE "${OUT}.js.tmp")
else()
  file(READ "${IN}" _text)
  if(_ext STREQUAL ".html")
    strip_comment_lines(_text "${_text}" "<!--[^\n]*-->")
  endif()
endif()
# Filled in once the comments are gone: a value such as an origin holds "//".
foreach(_name IN LISTS FILL_NAMES)
  string(REPLACE "@${_name}@" "${FILL_${_name}}" _text "${_text}")
endforeach()
if(_ext STREQUAL ".js" OR _ext STREQUAL ".html")
  # The shipped text, also beside the generated source: the tests load what
  # the program hands the browser.
  string(REGEX REPLACE "\\.cpp$" "${_ext}" _shipped "${OUT}")
  file(WRITE "${_shipped}.tmp" "${_text}")
  file(COPY_FILE "${_shipped}.tmp" "${_shipped}" ONLY_IF_DIFFERENT)
  file(REMOVE "${_shipped}.tmp")
endif()
set(_delim "kl_embedded")
string(FIND "${_text}" ")${_delim}\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter ${_delim}")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; edit that file instead.\n"
  "#include <string_view>\n"
  "namespace korvalinde {\n"
  "extern const std::string_view ${SYMBOL};\n"
  "const std::string_view ${SYMBOL} = R\"${_delim}(${_text})${_delim}\";\n"
  "}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
