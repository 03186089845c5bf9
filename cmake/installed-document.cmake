# Writes a document of the source tree as it is installed:
#   cmake -DINPUT=FILE -DOUTPUT=FILE -DSOURCE_DIR=DIR -P installed-document.cmake
#
# Its links lead into the source tree, which is not installed beside it. So
# that an installed document points at nothing that is not there, each such
# link becomes its text, followed by the path in the source tree where the
# text does not name the file already; a picture is left out (its own line
# with it). Links to other sites and to the document's own headings stay.
# Fenced blocks are copied as they are.
cmake_minimum_required(VERSION 3.25)

get_filename_component(document_dir ${INPUT} DIRECTORY)
file(READ ${INPUT} text)

# The text of one link, written for a reader of the installed copy.
function(pcp_unlinked link result)
  string(REGEX REPLACE "^!?\\[([^]\n]*)\\]\\(([^)\n ]*)\\)$" "\\1" label "${link}")
  string(REGEX REPLACE "^!?\\[([^]\n]*)\\]\\(([^)\n ]*)\\)$" "\\2" target "${link}")
  if(target MATCHES "^[a-z]+:" OR target MATCHES "^#")
    set(${result} "${link}" PARENT_SCOPE)
    return()
  endif()
  if(link MATCHES "^!")
    set(${result} "" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "#.*$" "" file "${target}")
  get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${document_dir}")
  file(RELATIVE_PATH file "${SOURCE_DIR}" "${file}")
  string(REPLACE "`" "" plain "${label}")
  string(REGEX REPLACE "/$" "" plain "${plain}")
  if(file MATCHES "^docs/man/([a-z0-9]+)\\.([1-8])$")
    # A manual page is installed: `man NAME` shows it.
    set(${result} "${label}" PARENT_SCOPE)
  elseif(plain STREQUAL file)
    set(${result} "${label}" PARENT_SCOPE)
  else()
    set(${result} "${label} (${file} in the source)" PARENT_SCOPE)
  endif()
endfunction()

function(pcp_unlink_all prose result)
  set(done "")
  set(rest "${prose}")
  while(TRUE)
    string(REGEX MATCH "!?\\[[^]\n]*\\]\\([^)\n ]*\\)" link "${rest}")
    if(link STREQUAL "")
      break()
    endif()
    string(FIND "${rest}" "${link}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(LENGTH "${link}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    pcp_unlinked("${link}" replacement)
    # A picture that stood on a line of its own goes with the line, and
    # with the empty line after it.
    if(replacement STREQUAL "" AND (before STREQUAL "" OR before MATCHES "\n$"))
      string(REGEX REPLACE "^\n\n?" "" rest "${rest}")
    endif()
    string(APPEND done "${before}${replacement}")
  endwhile()
  string(APPEND done "${rest}")
  set(${result} "${done}" PARENT_SCOPE)
endfunction()

# Prose and fenced blocks in turn: a fence opens and closes a block.
set(output "")
set(rest "${text}")
set(in_block FALSE)
while(NOT rest STREQUAL "")
  string(REGEX MATCH "(^|\n)[ \t]*(```|~~~)[^\n]*" fence "${rest}")
  if(fence STREQUAL "")
    set(part "${rest}")
    set(rest "")
  else()
    string(FIND "${rest}" "${fence}" at)
    string(LENGTH "${fence}" length)
    math(EXPR end "${at} + ${length}")
    string(SUBSTRING "${rest}" 0 ${at} part)
    string(SUBSTRING "${rest}" ${at} ${length} fence)
    string(SUBSTRING "${rest}" ${end} -1 rest)
  endif()
  if(in_block)
    string(APPEND output "${part}${fence}")
    set(in_block FALSE)
  else()
    pcp_unlink_all("${part}" part)
    string(APPEND output "${part}${fence}")
    if(NOT fence STREQUAL "")
      set(in_block TRUE)
    endif()
  endif()
endwhile()

file(WRITE ${OUTPUT} "${output}")
