# embed_text(<target> <file> <symbol>): compiles <file> into <target> as
#   extern const std::string_view <symbol>;  (namespace korvalinde)
# regenerated whenever the file changes, so the file in the tree is what ships.
# A page script ships shortened (cmake/shorten: local names, comments and
# whitespace), a page without its indentation and comment lines; the shipped
# text is written beside the source as <symbol>.js or <symbol>.html, for the
# tests. @APPORIGIN@ in a page script becomes the application's origin as a
# script string.
set(_embed_script "${CMAKE_CURRENT_LIST_DIR}/EmbedTextRun.cmake")
set(_embed_stripper "${CMAKE_CURRENT_LIST_DIR}/CommentLines.cmake")
# The shortener runs in Node.js with terser, installed from its lockfile by
# scripts/install-deps.sh (npm ci --prefix cmake/shorten).
set(_embed_shortener "${CMAKE_CURRENT_LIST_DIR}/shorten")
find_program(KORVALINDE_NODE NAMES node nodejs)

function(embed_text target file symbol)
  get_filename_component(_abs "${file}" ABSOLUTE)
  get_filename_component(_ext "${file}" LAST_EXT)
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  set(_tool_depends "")
  if(_ext STREQUAL ".js")
    set(_installed "${_embed_shortener}/node_modules/terser/package.json")
    if(NOT KORVALINDE_NODE OR NOT EXISTS "${_installed}")
      message(FATAL_ERROR "Embedding ${file} needs Node.js and the page-script shortener: run "
                          "scripts/install-deps.sh (or npm ci --prefix cmake/shorten) first.")
    endif()
    # A new terser version shortens anew.
    set(_tool_depends "${_embed_shortener}/shorten.js" "${_installed}")
  endif()
  add_custom_command(
    OUTPUT "${_out}"
    BYPRODUCTS "${CMAKE_CURRENT_BINARY_DIR}/${symbol}${_ext}"
    COMMAND "${CMAKE_COMMAND}" -DIN=${_abs} -DOUT=${_out} -DSYMBOL=${symbol}
            -DAPP_ORIGIN=${KORVALINDE_APP_ORIGIN} -DNODE=${KORVALINDE_NODE}
            -DSHORTENER=${_embed_shortener}/shorten.js -P "${_embed_script}"
    DEPENDS "${_abs}" "${_embed_script}" "${_embed_stripper}" ${_tool_depends}
            "${CMAKE_BINARY_DIR}/CMakeCache.txt"  # the origin is a setting
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
