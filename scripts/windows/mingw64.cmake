# Cross-compiling for 64-bit Windows with Debian's mingw-w64, POSIX-threads variant (its
# std::thread and std::mutex need it). Used by scripts/windows/build.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
# Libraries and headers come from the mingw-w64 sysroot and from the prefix the build
# script installs freeglut and GoogleTest into (environment RT_WIN_PREFIX); programs from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} $ENV{RT_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
