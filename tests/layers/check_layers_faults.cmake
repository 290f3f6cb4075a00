# Run with cmake -P. The include check on a small tree that holds each kind
# of fault: it must fail, and name every one of them.

execute_process(
  COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/bad-floors/src
    -P "${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with faults:\n${out}${err}")
endif()
# The message comes wrapped at the blanks: compare it with single blanks.
string(REGEX REPLACE "[ \n]+" " " said "${err}")
foreach(fault
    "base/state.h (floor base) includes run/run.h (floor run, above it)"
    "output/report.cpp includes report.h, which names no floor"
    "tools/tool.cpp stands in no floor")
  string(FIND "${said}" "${fault}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the check did not name: ${fault}\n${err}")
  endif()
endforeach()
string(FIND "${said}" "base/other.h" at)
if(NOT at LESS 0)
  message(FATAL_ERROR "the check named an include within its own floor:\n${err}")
endif()
string(FIND "${said}" "analysis/analysis.h" at)
if(NOT at LESS 0)
  message(FATAL_ERROR "the check named an include of a lower floor:\n${err}")
endif()
message(STATUS "every fault named")
