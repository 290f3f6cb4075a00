# Run with cmake -P. Checks that every option letter of the program's help
# text has an entry in the OPTIONS section of MAN_SOURCE.

foreach(var PROGRAM MAN_SOURCE WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_manpage: ${var} is not set")
  endif()
endforeach()

# The help text is part of the error block of a run without arguments.
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE help)
string(REGEX MATCHALL "\n(Usage:)? +-[^ ] :" entries "${help}")
if(NOT entries)
  message(FATAL_ERROR "no option lines in the help text (exit ${rc}):\n${help}")
endif()

file(READ "${MAN_SOURCE}" page)
# The OPTIONS section: from its heading to the next section heading.
string(FIND "${page}" "\n.SH OPTIONS\n" start)
if(start LESS 0)
  message(FATAL_ERROR "${MAN_SOURCE} has no OPTIONS section")
endif()
string(SUBSTRING "${page}" ${start} -1 options)
string(SUBSTRING "${options}" 1 -1 rest)
string(FIND "${rest}" "\n.SH " end)
if(end GREATER_EQUAL 0)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${options}" 0 ${end} options)
endif()
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*-([^ ]) :$" "\\1" letter "${entry}")
  # An option entry: .TP, then a line that names the option in bold.
  if(letter STREQUAL "?")
    set(pattern "\n\\.TP\n\\.BI? \\\\-\\?")
  else()
    set(pattern "\n\\.TP\n\\.BI? \\\\-${letter}")
  endif()
  if(NOT options MATCHES "${pattern}")
    message(FATAL_ERROR "option -${letter} of the help text has no entry in the OPTIONS section of ${MAN_SOURCE}")
  endif()
  message(STATUS "option -${letter}: documented")
endforeach()
