# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DL_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model: the C++ standard library's threads and clocks work without extra code.
set(CMAKE_CXX_COMPILER ${DL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
