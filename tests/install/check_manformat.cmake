# Run with cmake -P. Formats MAN_SOURCE with GROFF in the man macros with all
# warnings on; any warning, or a failing groff, fails the check.
foreach(var GROFF MAN_SOURCE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_manformat: ${var} is not set")
  endif()
endforeach()
if(GROFF MATCHES "NOTFOUND$")
  message(FATAL_ERROR "groff is not installed (the package groff): the manual page cannot be checked")
endif()
execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${MAN_SOURCE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT "${err}" STREQUAL "")
  message(FATAL_ERROR "groff warns about ${MAN_SOURCE} (exit ${rc}):\n${err}")
endif()
message(STATUS "groff -man -ww: no warnings for ${MAN_SOURCE}")
