# Run with cmake -P. Installs the build tree BUILD_DIR into PREFIX and runs
# the installed program on each example alignment in a copy under WORK_DIR.

foreach(var BUILD_DIR PREFIX WORK_DIR BINDIR MANDIR MAN_SOURCE EXAMPLES_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_install: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}" "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(config_args)
if(NOT "${CONFIG}" STREQUAL "")
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
message(STATUS "cmake --install:\n${out}")

set(program "${PREFIX}/${BINDIR}/tarvello")
set(manpage "${PREFIX}/${MANDIR}/man1/tarvello.1")
if(NOT EXISTS "${program}" OR IS_DIRECTORY "${program}")
  message(FATAL_ERROR "installed program missing: ${program}")
endif()
if(NOT EXISTS "${manpage}")
  message(FATAL_ERROR "installed manual page missing: ${manpage}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${MAN_SOURCE}" "${manpage}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed manual page differs from ${MAN_SOURCE}")
endif()

# Without arguments the installed program must refuse to run.
execute_process(COMMAND "${program}" WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "ERROR: no input file")
  message(FATAL_ERROR "installed program without arguments: exit ${rc}, stderr:\n${err}")
endif()

file(GLOB examples "${EXAMPLES_DIR}/*.phy" "${EXAMPLES_DIR}/*.nex")
list(SORT examples)
if(NOT examples)
  message(FATAL_ERROR "no example alignments in ${EXAMPLES_DIR}")
endif()

foreach(example IN LISTS examples)
  get_filename_component(name "${example}" NAME)
  file(COPY "${example}" DESTINATION "${WORK_DIR}")
  file(REMOVE "${WORK_DIR}/${name}.haps")

  # The number of sequences the file declares, read from the file itself.
  file(READ "${example}" text)
  if(name MATCHES "\\.nex$")
    string(REGEX MATCH "[Nn][Tt][Aa][Xx][ \t]*=[ \t]*([0-9]+)" found "${text}")
  else()
    string(REGEX MATCH "^[ \t]*([0-9]+)" found "${text}")
  endif()
  if(NOT found)
    message(FATAL_ERROR "${name}: cannot find the number of sequences in the file")
  endif()
  set(declared "${CMAKE_MATCH_1}")

  execute_process(COMMAND "${program}" "${name}" WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: installed program exited with ${rc}\n${err}")
  endif()
  if(NOT report MATCHES "Number of taxa = ${declared}\n")
    message(FATAL_ERROR "${name}: report does not give ${declared} taxa:\n${report}")
  endif()
  if(NOT report MATCHES "Number of haplotypes = ([0-9]+)")
    message(FATAL_ERROR "${name}: report gives no number of haplotypes:\n${report}")
  endif()
  set(haplotypes "${CMAKE_MATCH_1}")

  # The haplotype file declares as many rows as the report has haplotypes.
  set(haps "${WORK_DIR}/${name}.haps")
  if(NOT EXISTS "${haps}")
    message(FATAL_ERROR "${name}: no haplotype file ${name}.haps")
  endif()
  file(STRINGS "${haps}" first LIMIT_COUNT 1)
  if(NOT first MATCHES "^${haplotypes} [0-9]+$")
    message(FATAL_ERROR "${name}: haplotype file starts with '${first}', report has ${haplotypes} haplotypes")
  endif()
  message(STATUS "${name}: exit 0, ${declared} taxa, ${haplotypes} haplotypes")
endforeach()
