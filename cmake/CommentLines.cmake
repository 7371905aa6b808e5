# strip_comment_lines(<out-var> <text> <comment-regex>): <text> without its
# indentation, blank lines and the lines that are whole comments (lines that
# match <comment-regex> once unindented, such as "//[^\n]*" or "<!--[^\n]*-->").
# Only whole lines go, and the line breaks stay, so what remains reads as the
# file does. Used at configure time and in script mode (cmake -P).
function(strip_comment_lines out_var text comment_regex)
  string(REGEX REPLACE "\n[ \t]+" "\n" text "\n${text}")
  string(REGEX REPLACE "\n${comment_regex}" "" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(REGEX REPLACE "^\n" "" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
