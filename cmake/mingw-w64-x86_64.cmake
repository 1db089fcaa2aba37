# Cross-builds the Windows program on Linux with Debian's mingw-w64 (the POSIX-threads flavour,
# package g++-mingw-w64-x86-64-posix); wine runs what it builds, tests included.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
