# embed_text(<target> <file> <symbol> [FILL <name> <text>...]): compiles <file>
# into <target> as
#   extern const std::string_view <symbol>;  (namespace korvalinde)
# with each @<name>@ in it replaced by <text>, written as the file's language
# writes that value (a script string in quotes, say). Regenerated whenever the
# file or a filled-in text changes, so the file in the tree is what ships (page
# scripts without their comment lines and indentation, and written beside it as
# <symbol>.js, which the tests load).
set(_embed_script "${CMAKE_CURRENT_LIST_DIR}/EmbedTextRun.cmake")
set(_embed_stripper "${CMAKE_CURRENT_LIST_DIR}/CommentLines.cmake")

function(embed_text target file symbol)
  cmake_parse_arguments(PARSE_ARGV 3 _embed "" "" "FILL")
  get_filename_component(_abs "${file}" ABSOLUTE)
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  # The texts to fill in, for the embedding step; rewritten only when they
  # change, so that a change of a setting embeds the file anew and nothing else does.
  set(_fill "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.fill.cmake")
  set(_content "set(FILL_NAMES \"\")\n")
  while(_embed_FILL)
    list(POP_FRONT _embed_FILL _name _text)
    string(APPEND _content "list(APPEND FILL_NAMES ${_name})\nset(FILL_${_name} [==[${_text}]==])\n")
  endwhile()
  file(WRITE "${_fill}.tmp" "${_content}")
  file(COPY_FILE "${_fill}.tmp" "${_fill}" ONLY_IF_DIFFERENT)
  file(REMOVE "${_fill}.tmp")
  add_custom_command(
    OUTPUT "${_out}"
    BYPRODUCTS "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.js"
    COMMAND "${CMAKE_COMMAND}" -DIN=${_abs} -DOUT=${_out} -DSYMBOL=${symbol} -DFILL=${_fill} -P "${_embed_script}"
    DEPENDS "${_abs}" "${_fill}" "${_embed_script}" "${_embed_stripper}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
