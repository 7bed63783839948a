# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack: cmake --build build --target package writes
# tallowmere_<version>_<arch>.deb into the build folder. It holds what cmake/Install.cmake
# installs, under /usr, with Debian's copyright and changelog files.
if(NOT TALLOWMERE_PROGRAMS OR NOT TALLOWMERE_TOOL_IMAGES)
  message(FATAL_ERROR "cmake/Package.cmake must be included after cmake/Install.cmake.")
endif()

set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/tallowmere)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
execute_process(COMMAND date -u -R -d ${TALLOWMERE_RELEASE_DATE}
  OUTPUT_VARIABLE TALLOWMERE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND gzip -9nkf ${changelog}
  DEPENDS ${changelog}
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(tallowmere_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}.gz DESTINATION ${doc_folder})

execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE TALLOWMERE_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(TALLOWMERE_PACKAGE_FILE
  ${PROJECT_BINARY_DIR}/tallowmere_${PROJECT_VERSION}_${TALLOWMERE_PACKAGE_ARCHITECTURE}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TALLOWMERE_PACKAGE_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallowmere developers <support@tallowmere.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.tallowmere.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert batches of MP3 files into AAC files")
set(CPACK_PACKAGE_DESCRIPTION "Tallowmere converts many MP3 files into AAC files in one run. Build a list
of MP3 files in its window: pick files, add every MP3 file of a folder, drag
files and folders onto the list, or load the sample files. The results go
beside the originals or into one folder of your choice.
.
The MP3 files are never changed; a file that cannot be converted is named
at the end of the run with its reason.
.
tallowmere-cli converts whole libraries without a window, on every
processor, into AAC or into M4A files that keep the tags and the cover.")
# Depends comes from dpkg-shlibdeps, run by cmake/PackageDepends.cmake when cpack starts,
# so that it also covers the tool the window carries inside itself, and names lame, whose
# installed program the window copies as its decoder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(depends_config ${PROJECT_BINARY_DIR}/packaging/CPackDepends.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${depends_config})
set(package_binaries "")
foreach(program IN LISTS TALLOWMERE_PROGRAMS)
  list(APPEND package_binaries "$<TARGET_FILE:${program}>")
endforeach()
list(APPEND package_binaries ${TALLOWMERE_TOOL_IMAGES})
file(GENERATE OUTPUT ${depends_config} CONTENT
"set(TALLOWMERE_PACKAGE_BINARIES \"${package_binaries}\")
set(TALLOWMERE_SHLIBDEPS_FOLDER \"${PROJECT_BINARY_DIR}/packaging/shlibdeps\")
include(\"${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake\")
")
include(CPack)
