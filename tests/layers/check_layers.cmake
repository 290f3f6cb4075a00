# Run with cmake -P. Reads every #include "..." of the sources under
# SOURCE_DIR and fails on an edge against the order of the floors: a file
# includes only its own floor and the floors below it. Every file stands in
# a floor, and every quoted include names one (floor/file.h).
#
#   cmake -DSOURCE_DIR=src -P check_layers.cmake

if(NOT DEFINED SOURCE_DIR OR SOURCE_DIR STREQUAL "")
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

# The floors from the ground up.
set(floors base input analysis output run)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "check_layers: no sources under ${SOURCE_DIR}")
endif()
list(SORT sources)

set(faults "")
set(edges 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" floor "${source}")
  list(FIND floors "${floor}" level)
  if(level LESS 0 OR floor STREQUAL source)
    string(APPEND faults "\n  ${source} stands in no floor")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    math(EXPR edges "${edges} + 1")
    string(REGEX MATCH "^[^/]+" target "${included}")
    list(FIND floors "${target}" targetLevel)
    if(targetLevel LESS 0 OR target STREQUAL included)
      string(APPEND faults "\n  ${source} includes ${included}, which names no floor")
    elseif(targetLevel GREATER level)
      string(APPEND faults "\n  ${source} (floor ${floor}) includes ${included} (floor ${target}, above it)")
    endif()
  endforeach()
endforeach()

list(LENGTH sources fileCount)
string(REPLACE ";" " < " order "${floors}")
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "includes against the order of the floors (${order}):${faults}")
endif()
message(STATUS "${fileCount} files, ${edges} includes, all in the order of the floors (${order})")
