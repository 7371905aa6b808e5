# embed_text(<target> <file> <symbol>): compiles <file> into <target> as
#   extern const std::string_view <symbol>;  (namespace korvalinde)
# regenerated whenever the file changes, so the file in the tree is what ships
# (page scripts without their comment lines and indentation, written beside it
# as <symbol>.js). @APPORIGIN@ in a page script becomes the application's
# origin as a script string.
set(_embed_script "${CMAKE_CURRENT_LIST_DIR}/EmbedTextRun.cmake")
set(_embed_stripper "${CMAKE_CURRENT_LIST_DIR}/CommentLines.cmake")

function(embed_text target file symbol)
  get_filename_component(_abs "${file}" ABSOLUTE)
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${_out}"
    BYPRODUCTS "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.js"
    COMMAND "${CMAKE_COMMAND}" -DIN=${_abs} -DOUT=${_out} -DSYMBOL=${symbol}
            -DAPP_ORIGIN=${KORVALINDE_APP_ORIGIN} -P "${_embed_script}"
    DEPENDS "${_abs}" "${_embed_script}" "${_embed_stripper}"
            "${CMAKE_BINARY_DIR}/CMakeCache.txt"  # the origin is a setting
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
