# SPDX-License-Identifier: GPL-3.0-or-later
# Manual pages made at build time by help2man from the programs' own --help and
# --version, so they say what the programs say. Dated by the release, not the build.
find_program(TALLOWMERE_HELP2MAN help2man DOC "help2man, which writes the manual pages")
if(NOT TALLOWMERE_HELP2MAN)
  message(WARNING "help2man was not found: no manual pages are made (apt-get install help2man)")
endif()

execute_process(COMMAND date -u -d ${TALLOWMERE_RELEASE_DATE} +%s
  OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# tallowmere_add_man_page(<program target> <what it does, for the NAME line>)
# Writes <program>.1.gz and installs it into share/man/man1. Extra sections come from
# packaging/<program>.h2m when it exists.
function(tallowmere_add_man_page program summary)
  # A sanitizer build is for the tests; its programs are never installed.
  if(NOT TALLOWMERE_HELP2MAN OR TALLOWMERE_SANITIZE)
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  set(include_file ${PROJECT_SOURCE_DIR}/packaging/${program}.h2m)
  set(include_option "")
  set(include_dependency "")
  if(EXISTS ${include_file})
    set(include_option --include=${include_file})
    set(include_dependency ${include_file})
  endif()
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
            ${TALLOWMERE_HELP2MAN} --no-info --section=1 --name=${summary}
            ${include_option} --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} ${include_dependency}
    COMMENT "Writing the manual page ${program}(1)"
    VERBATIM)
  add_custom_target(${program}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
