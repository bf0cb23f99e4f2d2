# Clang and lld for the MinGW-w64 target, over Debian's MinGW-w64 headers and GCC's C++ runtime:
# the cross check that the sources also build with the compiler of MSYS2's CLANG64 environment.
set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET   ${ZEDTAP_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ZEDTAP_TRIPLE})
set(CMAKE_RC_COMPILER  llvm-windres-14)
# Without it llvm-windres writes x86-64 resources whatever the target.
set(CMAKE_RC_FLAGS_INIT "--target=${ZEDTAP_TRIPLE}")
set(CMAKE_AR           /usr/bin/llvm-ar-14)
set(CMAKE_RANLIB       /usr/bin/llvm-ranlib-14)
set(CMAKE_FIND_ROOT_PATH /usr/${ZEDTAP_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's Clang does not find the C++ runtime of the MinGW GCC (its folder's version reads
# "12-posix"), so it is named here: headers, then the libraries, with winpthread for its threads.
set(ZEDTAP_GCC_DIR /usr/lib/gcc/${ZEDTAP_TRIPLE}/12-posix)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${ZEDTAP_GCC_DIR}/include/c++ -isystem ${ZEDTAP_GCC_DIR}/include/c++/${ZEDTAP_TRIPLE} -isystem ${ZEDTAP_GCC_DIR}/include/c++/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${ZEDTAP_GCC_DIR}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${ZEDTAP_GCC_DIR}")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lpthread")
