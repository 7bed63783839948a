# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it makes the Debian package: sets Depends from dpkg-shlibdeps on
# every program the package installs and on the tool the window carries and writes out at
# run time (aacenc), which no scan of the installed files can see, and adds the package lame,
# whose installed program the window copies and runs as its MP3 decoder.
#   TALLOWMERE_PACKAGE_BINARIES   the built programs and the tool image that was embedded
#   TALLOWMERE_SHLIBDEPS_FOLDER   a scratch folder; dpkg-shlibdeps wants debian/control there
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(REMOVE_RECURSE "${TALLOWMERE_SHLIBDEPS_FOLDER}")
file(WRITE "${TALLOWMERE_SHLIBDEPS_FOLDER}/debian/control" "")
execute_process(
  COMMAND dpkg-shlibdeps -O ${TALLOWMERE_PACKAGE_BINARIES}
  WORKING_DIRECTORY "${TALLOWMERE_SHLIBDEPS_FOLDER}"
  OUTPUT_VARIABLE shlibdeps_output
  ERROR_VARIABLE shlibdeps_error
  RESULT_VARIABLE shlibdeps_status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT shlibdeps_status EQUAL 0 OR NOT shlibdeps_output MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${TALLOWMERE_PACKAGE_BINARIES}:\n${shlibdeps_error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, lame")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
