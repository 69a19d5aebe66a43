# Project warnings: applied to our own targets only, never to third-party headers.
add_library(quorvo_warnings INTERFACE)
target_compile_options(quorvo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
