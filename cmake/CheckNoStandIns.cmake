# Checks that no stand-in is left in a source tree: the word that marks one
# (STAND-IN, in a comment saying what it stands for) must not appear.
#   cmake -DSOURCE_DIR=<src folder> -P CheckNoStandIns.cmake
# Prints one line per mark ("<file>:<line>: <text>") and fails when there is any.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src> -P CheckNoStandIns.cmake")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT sources)
set(found 0)
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "STAND-IN")
  if(NOT lines)
    continue()
  endif()
  # The line numbers: the file read again, whole.
  file(STRINGS "${SOURCE_DIR}/${source}" all)
  set(number 0)
  foreach(line IN LISTS all)
    math(EXPR number "${number} + 1")
    if(line MATCHES "STAND-IN")
      string(STRIP "${line}" text)
      message("${source}:${number}: ${text}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "  ${found} stand-in mark(s) left")
endif()
