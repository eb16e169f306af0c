# CMake toolchain for Windows 64-bit programs built with Debian's MinGW-w64 compilers
# (the POSIX-threads variant, which std::thread needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(DEFINED ENV{KELVARO_WIN_CACHE})
  set(_kelvaro_cache $ENV{KELVARO_WIN_CACHE})
else()
  set(_kelvaro_cache $ENV{HOME}/.cache/kelvaro)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${_kelvaro_cache}/qt-6.4.2-mingw64 ${_kelvaro_cache}/googletest-mingw64)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, also when GoogleTest lists their tests.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(KELVARO_WINE NAMES wine wine64 NO_CMAKE_FIND_ROOT_PATH)
  if(KELVARO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVARO_WINE})
  endif()
endif()
