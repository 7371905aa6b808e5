include("${CMAKE_CURRENT_LIST_DIR}/CommentLines.cmake")
include("${FILL}")

file(READ "${IN}" _text)
if(IN MATCHES "\\.js$")
  # A page script ships without its comment lines, indentation and blank
  # lines: the same script, a third smaller (the program carries it on every
  # platform, and every byte of Korvalinde.exe counts).
  strip_comment_lines(_text "${_text}" "//[^\n]*")
endif()
# Filled in once the comments are gone: a value such as an origin holds "//".
foreach(_name IN LISTS FILL_NAMES)
  string(REPLACE "@${_name}@" "${FILL_${_name}}" _text "${_text}")
endforeach()
if(IN MATCHES "\\.js$")
  # The shipped script, also beside the source: the tests load what the
  # program hands the browser.
  string(REGEX REPLACE "\\.cpp$" ".js" _shipped "${OUT}")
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
