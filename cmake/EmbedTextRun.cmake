include("${CMAKE_CURRENT_LIST_DIR}/CommentLines.cmake")

# Every byte of Korvalinde.exe counts, and the program carries its page texts
# on every platform. The text as it ships is also written beside the
# generated source (<symbol>.js, <symbol>.html), placeholders and all, for
# the tests that run it or compare it with what the program hands the browser.
string(REGEX REPLACE "\\.cpp$" "" _shipped "${OUT}")
get_filename_component(_ext "${IN}" LAST_EXT)
if(_ext STREQUAL ".js")
  # The same script at a third of the size: cmake/shorten/shorten.js.
  execute_process(COMMAND "${NODE}" "${SHORTENER}" "${IN}" "${_shipped}${_ext}.tmp" RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "could not shorten ${IN}")
  endif()
  file(READ "${_shipped}${_ext}.tmp" _text)
else()
  file(READ "${IN}" _text)
  if(_ext STREQUAL ".html")
    strip_comment_lines(_text "${_text}" "<!--[^\n]*-->")
    file(WRITE "${_shipped}${_ext}.tmp" "${_text}")
  endif()
endif()
if(EXISTS "${_shipped}${_ext}.tmp")
  file(COPY_FILE "${_shipped}${_ext}.tmp" "${_shipped}${_ext}" ONLY_IF_DIFFERENT)
  file(REMOVE "${_shipped}${_ext}.tmp")
endif()

string(REPLACE "@APPORIGIN@" "\"${APP_ORIGIN}\"" _text "${_text}")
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
