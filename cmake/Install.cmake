# SPDX-License-Identifier: GPL-3.0-or-later
# Install layout. The program finds its cursor, skin and sample files beside its own
# executable, so they all go into one private folder, <prefix>/lib/tallowmere; the
# command in <prefix>/bin is a relative symbolic link to it. Desktop entry and icons
# go where desktops look for them, with the AppStream data software centres read, the
# manual pages and the command line's completion.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)

if(NOT DEFINED TALLOWMERE_SAMPLE_FILES OR NOT TALLOWMERE_ICON_SIZES)
  message(FATAL_ERROR "cmake/Install.cmake must be included after resources/ is added.")
endif()

set(TALLOWMERE_INSTALL_APP_FOLDER lib/tallowmere CACHE STRING
  "Folder, relative to the prefix, that holds the executable and the files it reads beside it")
set(app_folder ${TALLOWMERE_INSTALL_APP_FOLDER})
set(built_app_folder ${PROJECT_BINARY_DIR}/bin)

install(TARGETS tallowmere RUNTIME DESTINATION ${app_folder})
install(FILES ${built_app_folder}/HAND-M.CUR ${built_app_folder}/drag.ico DESTINATION ${app_folder})
install(FILES ${built_app_folder}/x/o.cjs DESTINATION ${app_folder}/x)
install(FILES ${TALLOWMERE_SAMPLE_FILES} DESTINATION ${app_folder}/Samples)

file(RELATIVE_PATH launcher_target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${app_folder}/tallowmere)
install(CODE "
  set(launcher \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tallowmere\")
  message(STATUS \"Installing: \${launcher} -> ${launcher_target}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(REMOVE \"\${launcher}\")
  file(CREATE_LINK \"${launcher_target}\" \"\${launcher}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${launcher}\")
")

install(FILES ${TALLOWMERE_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS TALLOWMERE_ICON_SIZES)
  install(FILES ${TALLOWMERE_ICON_FOLDER}/tallowmere-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME tallowmere.png)
endforeach()

# The programs on the user's path: the window, and the command line when it is built.
set(TALLOWMERE_PROGRAMS tallowmere)
tallowmere_add_man_page(tallowmere "convert a batch of MP3 files into AAC files in a window")
# The command line needs no file beside it: straight into bin, beside the window's launcher.
list(APPEND TALLOWMERE_PROGRAMS tallowmere-cli)
install(TARGETS tallowmere-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
tallowmere_add_man_page(tallowmere-cli "convert MP3 files and folders into AAC files")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tallowmere-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tallowmere-cli)

# AppStream: its id is the desktop entry's name; it lists every program installed.
set(binaries "")
foreach(program IN LISTS TALLOWMERE_PROGRAMS)
  list(APPEND binaries "    <binary>${program}</binary>")
endforeach()
list(JOIN binaries "\n" TALLOWMERE_METAINFO_BINARIES)
set(metainfo ${PROJECT_BINARY_DIR}/packaging/org.tallowmere.Tallowmere.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/org.tallowmere.Tallowmere.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
