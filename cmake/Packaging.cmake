# Install rules and the Debian package for Tarvello.
#
#   cmake --install build --prefix /usr/local     # bin/tarvello, share/man/man1/tarvello.1
#   cd build && cpack -G DEB                      # tarvello_<version>_<arch>.deb
#
# Compiler flags are never set here: the flags a packager passes through the
# CXXFLAGS and LDFLAGS environment variables (or CMAKE_CXX_FLAGS and
# CMAKE_EXE_LINKER_FLAGS) at configure time reach every compile and link
# unchanged; CMake does not read CPPFLAGS, so preprocessor flags go into
# CXXFLAGS. A packager who wants only those flags configures with
# -DCMAKE_BUILD_TYPE=None, which adds no optimisation flags of its own.

include(GNUInstallDirs)

install(TARGETS tarvello
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT Runtime)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/tarvello.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT Runtime)

set(CPACK_PACKAGE_NAME "tarvello")
set(CPACK_PACKAGE_VENDOR "The Tarvello developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(TARVELLO_PACKAGE_MAINTAINER "Tarvello developers <tarvello@example.org>"
  CACHE STRING "Maintainer named in the Debian package (name <address>)")
set(CPACK_PACKAGE_CONTACT "${TARVELLO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "collapse aligned DNA sequences into haplotypes")
# The description names every format the program reads (the
# install.version test checks that it does).
set(CPACK_PACKAGE_DESCRIPTION
  "Tarvello reads one DNA alignment in PHYLIP (sequential or interleaved,
with strict 10-character names, rows over several lines, or in the PAML
style), NEXUS (interleaved, quoted names and state sets too), aligned FASTA
or Clustal format and groups the sequences that do not differ, or differ at
no more than a chosen number of sites, into haplotypes. Gaps and missing
data can count as differences or not. It writes a plain-text run report
with the haplotypes, their frequencies and member sequences, warnings about
pairs that differ only by missing data, and a haplotype file holding one
representative sequence per haplotype in PHYLIP, NEXUS or FASTA format; on
request also a membership table and an SVG picture of the haplotype
network.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "tarvello")
set(CPACK_STRIP_FILES ON)

# The Debian package installs the same files under /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Runtime dependencies (libc, libstdc++, libgcc) are computed from the binary
# with dpkg-shlibdeps when it is there; otherwise they are stated here.
find_program(TARVELLO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVELLO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
