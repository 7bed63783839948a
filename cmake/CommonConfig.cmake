# Compiler settings shared by every target of the project.
add_library(tallowmere_options INTERFACE)
target_compile_options(tallowmere_options INTERFACE -Wall -Wextra)
target_compile_definitions(tallowmere_options INTERFACE
  QT_NO_KEYWORDS
  QT_NO_FOREACH)

# Opt-in sanitizers: -DTALLOWMERE_SANITIZE=address,undefined
# Every finding stops the program (no recovery), so a test that triggers one fails.
set(TALLOWMERE_SANITIZE "" CACHE STRING "Sanitizers to build with (comma separated)")
if(TALLOWMERE_SANITIZE)
  target_compile_options(tallowmere_options INTERFACE
    -fsanitize=${TALLOWMERE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tallowmere_options INTERFACE
    -fsanitize=${TALLOWMERE_SANITIZE} -fno-sanitize-recover=all)
endif()
