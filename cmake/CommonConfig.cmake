# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler settings shared by every target of the project.
add_library(tallowmere_options INTERFACE)
target_compile_options(tallowmere_options INTERFACE
  -Wall -Wextra
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual>)
target_compile_definitions(tallowmere_options INTERFACE
  QT_NO_KEYWORDS
  QT_NO_FOREACH)
option(TALLOWMERE_WERROR "Treat every compiler warning as an error (CI turns this on)" OFF)
if(TALLOWMERE_WERROR)
  target_compile_options(tallowmere_options INTERFACE -Werror)
endif()

# The program's own code converts between bytes and text only where it says so. Linked
# privately by the program's libraries and programs; the tests, which compare with many
# literal texts, are left out.
add_library(tallowmere_strict_text INTERFACE)
target_compile_definitions(tallowmere_strict_text INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_STRICT_ITERATORS)

# Opt-in sanitizers: -DTALLOWMERE_SANITIZE=address,undefined
# Every finding stops the program (no recovery), so a test that triggers one fails.
set(TALLOWMERE_SANITIZE "" CACHE STRING "Sanitizers to build with (comma separated)")
if(TALLOWMERE_SANITIZE)
  target_compile_options(tallowmere_options INTERFACE
    -fsanitize=${TALLOWMERE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tallowmere_options INTERFACE
    -fsanitize=${TALLOWMERE_SANITIZE} -fno-sanitize-recover=all)
endif()
