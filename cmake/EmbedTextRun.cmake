file(READ "${IN}" _text)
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
