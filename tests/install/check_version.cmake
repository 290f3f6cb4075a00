# Run with cmake -P. The version of CMake's project() (VERSION) is the one
# the program gives with --version and in its help text, the one of the
# manual page's title line and the one of the package (CPACK_CONFIG, the
# build's CPackConfig.cmake); the package description names every format
# the program reads.

foreach(var PROGRAM VERSION MAN_SOURCE CPACK_CONFIG WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_version: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${PROGRAM}" --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "Tarvello ${VERSION}\n")
  message(FATAL_ERROR "--version (exit ${rc}) gives \"${out}\", not \"Tarvello ${VERSION}\"")
endif()

# The help text is part of the error block of a run without arguments.
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE help)
string(FIND "${help}" "\nCommand line:  tarvello${VERSION} infile " at)
if(at LESS 0)
  message(FATAL_ERROR "the help text does not name version ${VERSION}:\n${help}")
endif()

file(STRINGS "${MAN_SOURCE}" title REGEX "^\\.TH ")
string(FIND "${title}" "\"Tarvello ${VERSION}\"" at)
if(at LESS 0)
  message(FATAL_ERROR "the manual page's title line does not name Tarvello ${VERSION}: ${title}")
endif()

include("${CPACK_CONFIG}")
if(NOT CPACK_PACKAGE_VERSION STREQUAL VERSION)
  message(FATAL_ERROR "the package is version ${CPACK_PACKAGE_VERSION}, not ${VERSION}")
endif()
foreach(format PHYLIP PAML NEXUS FASTA Clustal)
  string(FIND "${CPACK_PACKAGE_DESCRIPTION}" "${format}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the package description does not name ${format}:\n${CPACK_PACKAGE_DESCRIPTION}")
  endif()
endforeach()
message(STATUS "version ${VERSION} everywhere; the package description names every format read")
