# embed_text(<target> <file> <symbol> [FILL <name> <text>...]): compiles <file>
# into <target> as
#   extern const std::string_view <symbol>;  (namespace korvalinde)
# with each @<name>@ in it replaced by <text>, written as the file's language
# writes that value (a script string in quotes, say). Regenerated whenever the
# file, a filled-in text or the shortener changes, so the file in the tree is
# what ships. A page script ships shortened (cmake/shorten: local names,
# comments and whitespace), a page without its comment lines and indentation;
# the shipped text is written beside the generated source as <symbol>.js or
# <symbol>.html, which the tests load.
set(_embed_script "${CMAKE_CURRENT_LIST_DIR}/EmbedTextRun.cmake")
set(_embed_stripper "${CMAKE_CURRENT_LIST_DIR}/CommentLines.cmake")
# The shortener runs in Node.js with terser, installed from its lockfile by
# scripts/install-deps.sh (npm ci --prefix cmake/shorten).
set(_embed_shortener "${CMAKE_CURRENT_LIST_DIR}/shorten")
find_program(KORVALINDE_NODE NAMES node nodejs)

function(embed_text target file symbol)
  cmake_parse_arguments(PARSE_ARGV 3 _embed "" "" "FILL")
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
    BYPRODUCTS "${CMAKE_CURRENT_BINARY_DIR}/${symbol}${_ext}"
    COMMAND "${CMAKE_COMMAND}" -DIN=${_abs} -DOUT=${_out} -DSYMBOL=${symbol} -DFILL=${_fill}
            -DNODE=${KORVALINDE_NODE} -DSHORTENER=${_embed_shortener}/shorten.js -P "${_embed_script}"
    DEPENDS "${_abs}" "${_fill}" "${_embed_script}" "${_embed_stripper}" ${_tool_depends}
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
