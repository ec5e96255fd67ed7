# Cross-compiles for 64-bit Windows with Debian's clang and lld, against the headers, libraries and
# libstdc++ of Debian's mingw-w64 (posix thread model): a second compiler for the same program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

# Without a sysroot clang searches the host's headers and libraries.
set(CMAKE_SYSROOT /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The C++ library is the mingw-w64 gcc's: its three include folders and its library folder.
file(GLOB MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${MINGW_PREFIX}/*-posix)
list(SORT MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET MINGW_GCC_DIRS 0 MINGW_GCC_DIR)
if(NOT IS_DIRECTORY "${MINGW_GCC_DIR}/include/c++")
    message(FATAL_ERROR "no posix-thread mingw-w64 gcc under /usr/lib/gcc/${MINGW_PREFIX} (Debian package g++-mingw-w64-x86-64-posix)")
endif()
set(CMAKE_CXX_FLAGS_INIT "-stdlib++-isystem ${MINGW_GCC_DIR}/include/c++ -stdlib++-isystem ${MINGW_GCC_DIR}/include/c++/${MINGW_PREFIX} -stdlib++-isystem ${MINGW_GCC_DIR}/include/c++/backward")
# The posix-thread libstdc++ and libgcc_eh need winpthreads, which g++-posix adds and clang does
# not. The Windows-GNU platform file overwrites CMAKE_CXX_STANDARD_LIBRARIES, so it goes here.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${MINGW_GCC_DIR} -lpthread")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${MINGW_GCC_DIR} -lpthread")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${MINGW_GCC_DIR} -lpthread")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-exec)
