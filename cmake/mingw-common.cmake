# The posix flavour of the compilers: std::thread and friends work without extra shims (the
# tests need them).
set(CMAKE_C_COMPILER   ${ZEDTAP_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEDTAP_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZEDTAP_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZEDTAP_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Test executables run under 64-bit Wine; the wrapper supplies the prefix and display.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
# The shipped program starts no thread: the win32 flavour builds it without the posix thread
# library that the tests' std::thread needs.
set(ZEDTAP_PROGRAM_CXX ${ZEDTAP_TRIPLE}-g++-win32)
